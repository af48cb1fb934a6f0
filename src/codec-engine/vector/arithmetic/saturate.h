// Saturating 16-bit arithmetic on lanes and on single values. Level code.
// Saturation goes through these helpers only: the processor's saturating
// instructions have no spelling in the vector types.
#pragma once

#include "codec-engine/core/lanes.h"

#include <stdint.h>

static inline int16_t SaturateI16(int64_t value)
{
  return static_cast<int16_t>(value > INT16_MAX ? INT16_MAX : value < INT16_MIN ? INT16_MIN : value);
}

#if defined(__SSE2__)

namespace engine::ENGINE_LEVEL {

inline I16x8 AddSaturate(I16x8 a, I16x8 b)
{
  return (I16x8)_mm_adds_epi16((__m128i)a, (__m128i)b);
}

// Eight 32-bit values, four from each, saturated to 16 bits in order.
inline I16x8 NarrowSaturate(I32x4 low, I32x4 high)
{
  return (I16x8)_mm_packs_epi32((__m128i)low, (__m128i)high);
}

// Sixteen 16-bit values, eight from each, saturated to signed or unsigned
// bytes in order.
inline U8x16 NarrowSaturateToS8(I16x8 low, I16x8 high)
{
  return (U8x16)_mm_packs_epi16((__m128i)low, (__m128i)high);
}

inline U8x16 NarrowSaturateToU8(I16x8 low, I16x8 high)
{
  return (U8x16)_mm_packus_epi16((__m128i)low, (__m128i)high);
}

// The exact 32-bit products of the eight lanes: lanes 0 to 3 and 4 to 7.
inline void MultiplyWide(I16x8 a, I16x8 b, I32x4 & low, I32x4 & high)
{
  const I16x8 lo = a * b;
  const I16x8 hi = (I16x8)_mm_mulhi_epi16((__m128i)a, (__m128i)b);
  low = (I32x4)__builtin_shufflevector(lo, hi, 0, 8, 1, 9, 2, 10, 3, 11);
  high = (I32x4)__builtin_shufflevector(lo, hi, 4, 12, 5, 13, 6, 14, 7, 15);
}

} // namespace engine::ENGINE_LEVEL

#endif
