// The SIMD copies of the scaled conversions: the checks, then the cores of
// the copy's level; the away-from-zero kernels round four lanes at a time
// (the double one two), one loop for every output type.
#include "codec-engine/echo/samples/scaled_conversions.h"

#include "codec-engine/core/lanes.h"
#include "codec-engine/primitives/checks.h"
#include "codec-engine/vector/conversions/conversion_cores.h"

#include <emmintrin.h>
#include <string.h>

namespace engine::ENGINE_LEVEL {
namespace {

constexpr uint32_t roundingField = 0x6000;
constexpr uint32_t invalidFlag = 0x0001;
constexpr uint32_t denormalsAreZero = 0x0040;

// Restores the SSE control register on exit when a conversion changed its
// rounding field or raised the invalid-operation flag, so that no flag is
// left behind.
class ControlRegisterGuard {
public:
  ControlRegisterGuard() : saved_(_mm_getcsr()) {}
  ~ControlRegisterGuard()
  {
    if ((_mm_getcsr() ^ saved_) & (roundingField | invalidFlag))
      _mm_setcsr(saved_ & ~denormalsAreZero);
  }
  ControlRegisterGuard(const ControlRegisterGuard &) = delete;
  ControlRegisterGuard & operator=(const ControlRegisterGuard &) = delete;

private:
  uint32_t saved_;
};

// The magnitude (capped at the output's maximum; a NaN gives the maximum)
// plus the largest float below one half, the sign put back, truncated:
// rounding to nearest with ties away from zero.
__m128i RoundAwaySigned(__m128 y, float maximum)
{
  const __m128 signBit = _mm_set1_ps(-0.0f);
  y = _mm_min_ps(y, _mm_set1_ps(maximum));
  const __m128 sign = _mm_and_ps(y, signBit);
  const __m128 magnitude = _mm_add_ps(_mm_andnot_ps(signBit, y), _mm_set1_ps(0.49999997f));
  return _mm_cvttps_epi32(_mm_or_ps(magnitude, sign));
}

// Four rounded lanes narrowed to each output type; the four results lie in
// the low bytes of the packed vector.
struct ToI16 {
  using Out = int16_t;
  static __m128i Pack(__m128 y)
  {
    const __m128i r = RoundAwaySigned(y, 32767.0f);
    return _mm_packs_epi32(r, r);
  }
};
struct ToI8 {
  using Out = int8_t;
  static __m128i Pack(__m128 y)
  {
    const __m128i r = RoundAwaySigned(y, 127.0f);
    const __m128i words = _mm_packs_epi32(r, r);
    return _mm_packs_epi16(words, words);
  }
};
struct ToU8 {
  using Out = uint8_t;
  static __m128i Pack(__m128 y)
  {
    // Negative values stay negative after the offset and narrow to 0.
    const __m128i r = _mm_cvttps_epi32(_mm_add_ps(_mm_min_ps(y, _mm_set1_ps(255.0f)), _mm_set1_ps(0.49999997f)));
    const __m128i words = _mm_packs_epi32(r, r);
    return _mm_packus_epi16(words, words);
  }
};
struct ToU16 {
  using Out = uint16_t;
  static __m128i Pack(__m128 y)
  {
    // Biased into the signed range, narrowed with saturation and the bias
    // put back by flipping the top bit; a NaN gives 0.
    const __m128i r = _mm_cvttps_epi32(_mm_add_ps(_mm_max_ps(y, _mm_setzero_ps()), _mm_set1_ps(0.49999997f)));
    const __m128i biased = _mm_sub_epi32(r, _mm_set1_epi32(32768));
    return _mm_xor_si128(_mm_packs_epi32(biased, biased), _mm_set1_epi16(static_cast<int16_t>(0x8000)));
  }
};

template <class Type>
void ConvertAway(const float * src, typename Type::Out * dst, int32_t len, int32_t scaleFactor)
{
  const ControlRegisterGuard guard;
  const __m128 factor = _mm_set1_ps(scaleFactor != 0 ? MakeScaleFactorF32_Sse2(scaleFactor) : 1.0f);
  for (int32_t i = 0; i < len; i += 4) {
    const int32_t count = len - i < 4 ? len - i : 4;
    float lanes[4] = {};
    memcpy(lanes, src + i, count * sizeof(float));
    const __m128i packed = Type::Pack(_mm_mul_ps(_mm_loadu_ps(lanes), factor));
    alignas(16) uint8_t bytes[16];
    _mm_store_si128(reinterpret_cast<__m128i *>(bytes), packed);
    memcpy(dst + i, bytes, count * sizeof(typename Type::Out));
  }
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
  ConvertAway<ToI16>(src, dst, len, scaleFactor);
}

void ConvertF32ToI8AwayCore_Sse2(const float * src, int8_t * dst, int32_t len, int32_t scaleFactor)
{
  ConvertAway<ToI8>(src, dst, len, scaleFactor);
}

void ConvertF32ToU8AwayCore_Sse2(const float * src, uint8_t * dst, int32_t len, int32_t scaleFactor)
{
  ConvertAway<ToU8>(src, dst, len, scaleFactor);
}

void ConvertF32ToU16AwayCore_Sse2(const float * src, uint16_t * dst, int32_t len, int32_t scaleFactor)
{
  ConvertAway<ToU16>(src, dst, len, scaleFactor);
}

// Two lanes a step, one half added exactly; values below the range give the
// truncating conversion's -2147483648.
void ConvertF64ToI32AwayCore_Sse2(const double * src, int32_t * dst, int32_t len, int32_t scaleFactor)
{
  const ControlRegisterGuard guard;
  const __m128d factor = _mm_set1_pd(scaleFactor != 0 ? MakeScaleFactorF32_Sse2(scaleFactor) : 1.0);
  const __m128d signBit = _mm_set1_pd(-0.0);
  for (int32_t i = 0; i < len; i += 2) {
    const int32_t count = len - i < 2 ? len - i : 2;
    double lanes[2] = {};
    memcpy(lanes, src + i, count * sizeof(double));
    const __m128d y = _mm_min_pd(_mm_mul_pd(_mm_loadu_pd(lanes), factor), _mm_set1_pd(2147483647.0));
    const __m128d magnitude = _mm_add_pd(_mm_andnot_pd(signBit, y), _mm_set1_pd(0.5));
    alignas(16) int32_t out[4];
    _mm_store_si128(reinterpret_cast<__m128i *>(out), _mm_cvttpd_epi32(_mm_or_pd(magnitude, _mm_and_pd(y, signBit))));
    memcpy(dst + i, out, count * sizeof(int32_t));
  }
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
