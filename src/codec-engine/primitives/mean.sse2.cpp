/*
 * The mean is SumF32ByHint_Sse2's sum divided by n and rounded to float. MeanF32_Sse2 adds the
 * null and length checks that the core skips.
 */
#include "codec-engine/primitives/mean.h"

#include "codec-engine/echo/sums/sum_by_hint.h"

extern "C" {

float MeanF32Core_Sse2(const float * src, int32_t n, int32_t hint)
{
  // The caller must pass n of 1 or more, as MeanF32_Sse2 does; the core itself divides unchecked.
  return static_cast<float>(SumF32ByHint_Sse2(src, n, hint) / n);
}

int32_t MeanF32_Sse2(const float * src, int32_t n, float * mean, int32_t hint)
{
  if (!src || !mean)
    return EngineNullPointer;
  if (n < 1)
    return EngineBadLength;
  *mean = MeanF32Core_Sse2(src, n, hint);
  return EngineOk;
}

}
