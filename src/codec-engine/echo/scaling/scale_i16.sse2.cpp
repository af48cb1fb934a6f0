// The SIMD copies of the scaled multiply: eight samples a step with exact
// 32-bit products, then single samples.
#include "codec-engine/echo/scaling/scale_i16.h"

#include <emmintrin.h>
#include <string.h>

extern "C" {

// The caller passes rounding as 2^(shift - 1), or 0 for shift 0. With shifts up to 15, each 32-bit
// lane sum stays in range, at most 2^30 + 2^14.
void MulConstScaleInPlaceI16Core_Sse2(int16_t constant, int16_t * values, int32_t count, int32_t shift,
                                      int32_t rounding)
{
  const __m128i c = _mm_set1_epi16(constant), r = _mm_set1_epi32(rounding);
  const __m128i s = _mm_cvtsi32_si128(shift);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    __m128i x;
    memcpy(&x, values + i, sizeof x);
    // mullo and mulhi give the low and high halves of each signed 32-bit product. Unpacking them
    // together rebuilds the exact products, lanes 0..3 and then 4..7.
    const __m128i low = _mm_mullo_epi16(x, c), high = _mm_mulhi_epi16(x, c);
    const __m128i first = _mm_sra_epi32(_mm_add_epi32(_mm_unpacklo_epi16(low, high), r), s);
    const __m128i second = _mm_sra_epi32(_mm_add_epi32(_mm_unpackhi_epi16(low, high), r), s);
    // Packing saturates each shifted sum to 16 bits.
    const __m128i packed = _mm_packs_epi32(first, second);
    memcpy(values + i, &packed, sizeof packed);
  }
  // The remaining samples take the 64-bit rule, which gives the same values.
  for (; i < count; ++i)
    values[i] = MulConstScaleSample(constant, values[i], shift);
}

int32_t MulConstScaleInPlaceI16_Sse2(int32_t constant, int16_t * values, int32_t count, int32_t shift)
{
  if (!values)
    return EcNullPointer;
  if (count < 1)
    return EcBadLength;
  if (shift < 0)
    return EcBadShift;
  // Larger shifts take the per-sample 64-bit path.
  if (shift <= 15) {
    MulConstScaleInPlaceI16Core_Sse2(static_cast<int16_t>(constant), values, count, shift,
                                     shift > 0 ? 1 << (shift - 1) : 0);
    return EngineOk;
  }
  for (int32_t i = 0; i < count; ++i)
    values[i] = MulConstScaleSample(static_cast<int16_t>(constant), values[i], shift);
  return EngineOk;
}

} // extern "C"
