// The generic copy of the complex-float magnitude: the squares are exact in
// double precision and the root is rounded once to float.
#include "codec-engine/magnitude/magnitude.h"

#include <math.h>

int32_t MagnitudeComplexF32_Generic(const float * src, float * dst, int32_t n)
{
  if (!src || !dst)
    return EngineNullPointer;
  if (n < 1)
    return EngineBadLength;
  for (int32_t i = 0; i < n; ++i) {
    const double re = src[2 * i], im = src[2 * i + 1];
    dst[i] = (float)sqrt(re * re + im * im);
  }
  return EngineOk;
}
