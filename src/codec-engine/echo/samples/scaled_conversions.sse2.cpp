// The SIMD copies of the scaled conversions: the checks, then the cores of
// the copy's level; the away-from-zero kernel rounds four lanes at a time.
#include "codec-engine/echo/samples/scaled_conversions.h"

#include "codec-engine/core/lanes.h"
#include "codec-engine/primitives/checks.h"
#include "codec-engine/vector/conversions/conversion_cores.h"

#include <emmintrin.h>

namespace engine::ENGINE_LEVEL {
namespace {

constexpr uint32_t roundingField = 0x6000;
constexpr uint32_t invalidFlag = 0x0001;
constexpr uint32_t denormalsAreZero = 0x0040;

// The magnitude plus the largest float below one half, the sign put back,
// truncated: rounding to nearest with ties away from zero.
__m128i RoundAway(__m128 y)
{
  const __m128 signBit = _mm_set1_ps(-0.0f);
  y = _mm_min_ps(y, _mm_set1_ps(32767.0f));   // a NaN in y gives 32767
  const __m128 sign = _mm_and_ps(y, signBit);
  const __m128 magnitude = _mm_add_ps(_mm_andnot_ps(signBit, y), _mm_set1_ps(0.49999997f));
  return _mm_cvttps_epi32(_mm_or_ps(magnitude, sign));
}

int32_t ConvertF32ToI16(const float * src, int16_t * dst, int32_t len, int32_t roundMode,
                        int32_t scaleFactor,
                        void (*core)(const float *, int16_t *, int32_t, int32_t, int32_t))
{
  const int32_t status = CheckVectors(src, dst, len);
  if (status != EngineOk)
    return status;
  if (roundMode == 0 || roundMode == 1)
    core(src, dst, len, roundMode, scaleFactor);
  else
    ConvertF32ToI16AwayCore_Sse2(src, dst, len, scaleFactor);
  return EngineOk;
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

void ConvertF32ToI16AwayCore_Sse2(const float * src, int16_t * dst, int32_t len, int32_t scaleFactor)
{
  const uint32_t saved = _mm_getcsr();
  const __m128 factor = _mm_set1_ps(scaleFactor != 0 ? MakeScaleFactorF32_Sse2(scaleFactor) : 1.0f);
  int32_t i = 0;
  for (; i + 8 <= len; i += 8) {
    const __m128i low = RoundAway(_mm_mul_ps(_mm_loadu_ps(src + i), factor));
    const __m128i high = RoundAway(_mm_mul_ps(_mm_loadu_ps(src + i + 4), factor));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), _mm_packs_epi32(low, high));
  }
  for (; i < len; ++i) {
    const __m128i one = RoundAway(_mm_mul_ss(_mm_load_ss(src + i), factor));
    dst[i] = static_cast<int16_t>(_mm_cvtsi128_si32(_mm_packs_epi32(one, one)));
  }
  const uint32_t after = _mm_getcsr();
  if ((after ^ saved) & (roundingField | invalidFlag))
    _mm_setcsr(saved & ~denormalsAreZero);
}

int32_t ConvertI16ToF32Scale_Sse2(const int16_t * src, float * dst, int32_t len, int32_t scaleFactor)
{
  const int32_t status = CheckVectors(src, dst, len);
  if (status != EngineOk)
    return status;
  if (scaleFactor == 0) {
    ConvertI16ToF32ScaleCore2_Sse2(src, dst, len);
    return EngineOk;
  }
  const int32_t s = scaleFactor < -112 ? -112 : scaleFactor > 126 ? 126 : scaleFactor;
  const float factor = MakeScaleFactorF32_Sse2(s);
  ConvertI16ToF32ScaleCore_Sse2(src, dst, len, &factor);
  return EngineOk;
}

int32_t ConvertF32ToI16Scale_Sse2(const float * src, int16_t * dst, int32_t len, int32_t roundMode,
                                  int32_t scaleFactor)
{
  return ConvertF32ToI16(src, dst, len, roundMode, scaleFactor, ConvertF32ToI16ScaleCore_Sse2);
}

int32_t ConvertF32ToI16Scale_Sse3(const float * src, int16_t * dst, int32_t len, int32_t roundMode,
                                  int32_t scaleFactor)
{
  return ConvertF32ToI16(src, dst, len, roundMode, scaleFactor, ConvertF32ToI16ScaleCore_Sse3);
}

} // extern "C"
