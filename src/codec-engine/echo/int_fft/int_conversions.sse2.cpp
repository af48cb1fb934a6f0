// The SIMD copies of the integer conversions: the conversion cores of the
// level for modes 0 and 1, the half-away loop for the others.
#include "codec-engine/echo/int_fft/int_conversions.h"

#include "codec-engine/primitives/checks.h"
#include "codec-engine/vector/conversions/conversion_cores.h"

#include <math.h>

namespace engine::ENGINE_LEVEL {
namespace {

int32_t Scaled(const float * src, int32_t * dst, int32_t n, int32_t mode, int32_t scale,
               void (*core)(const float *, int32_t *, int32_t, int32_t, int32_t))
{
  const int32_t status = CheckVectors(src, dst, n);
  if (status != EngineOk)
    return status;
  if (mode == 0 || mode == 1)
    core(src, dst, n, mode, scale);
  else
    ConvertF32ToI32RoundAwayCore_Sse2(src, dst, n, scale);
  return EngineOk;
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

int32_t ConvertI32ToF32_Sse2(const int32_t * src, float * dst, int32_t n)
{
  const int32_t status = CheckVectors(src, dst, n);
  if (status == EngineOk)
    ConvertI32ToF32Core_Sse2(src, dst, n);
  return status;
}

int32_t ConvertF32ToI32Scale_Sse2(const float * src, int32_t * dst, int32_t n, int32_t mode, int32_t scale)
{
  return Scaled(src, dst, n, mode, scale, ConvertF32ToI32ScaleCore_Sse2);
}

int32_t ConvertF32ToI32Scale_Sse3(const float * src, int32_t * dst, int32_t n, int32_t mode, int32_t scale)
{
  return Scaled(src, dst, n, mode, scale, ConvertF32ToI32ScaleCore_Sse3);
}

// The magnitude plus one half, truncated, the sign put back: computed in
// double precision, where the sum is exact, it truncates as the single-
// precision sum rounded toward zero does (0.49999997 gives 0).
void ConvertF32ToI32RoundAwayCore_Sse2(const float * src, int32_t * dst, int32_t n, int32_t scale)
{
  const float factor = scale != 0 ? MakeScaleFactorF32_Sse2(scale) : 1.0f;
  for (int32_t i = 0; i < n; ++i) {
    const float v = src[i] * factor;
    if (v != v)
      dst[i] = 0;
    else if (v >= 2147483648.0f)
      dst[i] = INT32_MAX;
    else if (v <= -2147483648.0f)
      dst[i] = INT32_MIN;
    else {
      const double rounded = floor(fabs(double(v)) + 0.5);
      dst[i] = static_cast<int32_t>(v < 0.0f ? -rounded : rounded);
    }
  }
}

void ConvertI64ToI32ShiftCore_Sse2(const int64_t * src, int32_t * dst, int32_t n, int32_t shift)
{
  const int32_t s = shift < 1 ? 1 : shift > 31 ? 31 : shift;
  const int64_t half = int64_t(1) << (s - 1);
  for (int32_t i = 0; i < n; ++i) {
    const int64_t v = src[i];
    // Beyond 2^62 in magnitude every result saturates; below, the rounding
    // constant cannot overflow.
    int64_t q;
    if (v > (INT64_MAX >> 1))
      q = INT64_MAX;
    else if (v < (INT64_MIN >> 1))
      q = INT64_MIN;
    else
      q = (v + half - (v < 0 ? 1 : 0)) >> s;
    dst[i] = static_cast<int32_t>(q > INT32_MAX ? INT32_MAX : q < INT32_MIN ? INT32_MIN : q);
  }
}

} // extern "C"
