// The generic copies of the integer conversions: scalar, the scaled value
// formed in double precision (exact for a power-of-two factor).
#include "codec-engine/echo/int_fft/int_conversions.h"

#include "codec-engine/primitives/checks.h"

#include <math.h>

int32_t ConvertI32ToF32_Generic(const int32_t * src, float * dst, int32_t n)
{
  // On a failed check the status is returned and dst is left untouched.
  const int32_t status = CheckVectors(src, dst, n);
  if (status == EngineOk)
    for (int32_t i = 0; i < n; ++i)
      dst[i] = (float)src[i];
  return status;
}

int32_t ConvertF32ToI32Scale_Generic(const float * src, int32_t * dst, int32_t n, int32_t mode, int32_t scale)
{
  const int32_t status = CheckVectors(src, dst, n);
  if (status != EngineOk)
    return status;
  for (int32_t i = 0; i < n; ++i) {
    // ldexp scales exactly: 3.0 with scale 1 gives 1.5.
    const double v = ldexp((double)src[i], -scale);
    // Only a NaN compares unequal to itself.
    if (v != v)
      dst[i] = 0;
    else if (v >= 2147483648.0)
      dst[i] = INT32_MAX;
    else if (v <= -2147483648.0)
      dst[i] = INT32_MIN;
    else if (mode == 0)
      dst[i] = (int32_t)v;
    else if (mode == 1)
      dst[i] = (int32_t)nearbyint(v);
    else
      dst[i] = (int32_t)(v >= 0.0 ? v + 0.5 : v - 0.5);
  }
  return EngineOk;
}
