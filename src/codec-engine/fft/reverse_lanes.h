// Reversal of arrays of 1-, 2- or 4-byte elements with 16-byte moves: one
// template per element width, for the SIMD levels. Level code.
#pragma once

#include "codec-engine/core/lanes.h"

#include <stdint.h>

#if defined(__SSE2__)

namespace engine::ENGINE_LEVEL {

// The lanes of one 16-byte unit in reverse element order.
inline U8x16 ReversedUnit(U8x16 v)
{
  return __builtin_shufflevector(v, v, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
}

inline I16x8 ReversedUnit(I16x8 v)
{
  return __builtin_shufflevector(v, v, 7, 6, 5, 4, 3, 2, 1, 0);
}

inline I32x4 ReversedUnit(I32x4 v)
{
  return __builtin_shufflevector(v, v, 3, 2, 1, 0);
}

// Element i and n - 1 - i exchanged: whole units from both ends while they
// do not meet, the middle element by element.
template <class Element, class Unit>
void ReverseInPlace(Element * data, int32_t n)
{
  constexpr int32_t lanes = 16 / sizeof(Element);
  int32_t front = 0, back = n - lanes;
  for (; front + lanes <= back; front += lanes, back -= lanes) {
    const Unit head = LoadUnaligned<Unit>(data + front);
    const Unit tail = LoadUnaligned<Unit>(data + back);
    StoreUnaligned(data + front, ReversedUnit(tail));
    StoreUnaligned(data + back, ReversedUnit(head));
  }
  for (int32_t i = front, j = back + lanes - 1; i < j; ++i, --j) {
    const Element x = LoadScalar<Element>(data + i);
    StoreScalar(data + i, LoadScalar<Element>(data + j));
    StoreScalar(data + j, x);
  }
}

// dst[i] = src[n - 1 - i], dst walked upwards.
template <class Element, class Unit>
void ReverseCopy(const Element * src, Element * dst, int32_t n)
{
  constexpr int32_t lanes = 16 / sizeof(Element);
  int32_t i = 0;
  for (; i + lanes <= n; i += lanes)
    StoreUnaligned(dst + i, ReversedUnit(LoadUnaligned<Unit>(src + n - i - lanes)));
  for (; i < n; ++i)
    StoreScalar(dst + i, LoadScalar<Element>(src + n - 1 - i));
}

} // namespace engine::ENGINE_LEVEL

#endif
