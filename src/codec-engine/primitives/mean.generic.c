/*
 * Mean in double. Two accumulators take the even and odd indices of the leading multiple of four,
 * then the tail is added, then the sum is divided by n and rounded once; the hint is ignored.
 */
#include "codec-engine/primitives/mean.h"

int32_t MeanF32_Generic(const float * src, int32_t n, float * mean, int32_t hint)
{
  (void)hint;
  if (!src || !mean)
    return EngineNullPointer;
  if (n < 1)
    return EngineBadLength;
  /* Example: n 7 gives fours 4, so indices 4 .. 6 go to the tail loop. */
  const int32_t fours = n / 4 * 4;
  double even = 0.0, odd = 0.0;
  for (int32_t i = 0; i < fours; i += 2) {
    even += src[i];
    odd += src[i + 1];
  }
  double sum = even + odd;
  for (int32_t i = fours; i < n; ++i)
    sum += src[i];
  *mean = (float)(sum / n);
  return EngineOk;
}
