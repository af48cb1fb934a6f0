// How the memory cores load 16-byte units, and the block step they share.
// Level code, for the SIMD levels only.
#pragma once

#include "codec-engine/core/lanes.h"

#if defined(__SSE2__)

#include <stddef.h>
#include <stdint.h>

namespace engine::ENGINE_LEVEL {

struct AlignedUnits
{
  I64x2 operator()(const uint8_t * s) const { return Load<I64x2>(s); }
};

struct UnalignedUnits
{
  I64x2 operator()(const uint8_t * s) const { return LoadUnaligned<I64x2>(s); }
};

// A unit of a source that is not a multiple of 16 from two 8-byte loads, or
// from four 4-byte loads at 4 or 12 past a multiple of 16.
struct HalfUnits
{
  I64x2 operator()(const uint8_t * s) const
  {
    return I64x2{ LoadScalar<int64_t>(s), LoadScalar<int64_t>(s + 8) };
  }
};

struct QuarterUnits
{
  I64x2 operator()(const uint8_t * s) const
  {
    const I32x4 words = { LoadScalar<int32_t>(s), LoadScalar<int32_t>(s + 4),
                          LoadScalar<int32_t>(s + 8), LoadScalar<int32_t>(s + 12) };
    return (I64x2)words;
  }
};

// count units to a destination that is a multiple of 16, every load before
// any store, so that the step is also right for a move whose ranges overlap.
// Written out: a loop over an array of lanes would go through the stack.
template <size_t count, class Units = AlignedUnits>
inline void CopyUnits(const uint8_t * s, uint8_t * d)
{
  static_assert(count == 1 || count == 2 || count == 4, "1, 2 or 4 units");
  const Units load;
  const I64x2 a = load(s);
  if constexpr (count == 1) {
    Store(d, a);
  } else if constexpr (count == 2) {
    const I64x2 b = load(s + 16);
    Store(d, a);
    Store(d + 16, b);
  } else {
    const I64x2 b = load(s + 16);
    const I64x2 c = load(s + 32);
    const I64x2 e = load(s + 48);
    Store(d, a);
    Store(d + 16, b);
    Store(d + 32, c);
    Store(d + 48, e);
  }
}

} // namespace engine::ENGINE_LEVEL

#endif
