// The overlap-safe byte move of slots 1 to 5, in two codes that behave alike.
// Level code: code A serves slots 1 and 2 (built at SSE2), code B slots 3 to
// 5 (built at SSSE3); both use SSE2 instructions only.
#pragma once

#include "codec-engine/core/lanes.h"
#include "codec-engine/vector/memory/units.h"

#if defined(__SSE2__)

#include <stddef.h>
#include <stdint.h>

namespace engine::ENGINE_LEVEL {

// Code B adds 2-byte pieces, aligns with its smallest piece first, and moves
// 64 bytes per step when both pointers are multiples of 16.
enum class MoveCode
{
  A,
  B
};

// The move runs from one edge of the ranges to the other: upward from the
// first byte when the destination lies below the source, downward from the
// last byte when it lies above. Every piece loads all its bytes before it
// stores any, and the pieces follow the direction, so no store overwrites a
// source byte that is still to be read.
template <bool upward>
class MoveWalk
{
  public:
    MoveWalk(const uint8_t * src, uint8_t * dst, size_t n)
      : s(upward ? src : src + n), d(upward ? dst : dst + n), left(n) { }

    size_t Left() const { return left; }

    // The destination and source addresses at the working edge.
    uintptr_t DestinationEdge() const { return reinterpret_cast<uintptr_t>(d); }
    uintptr_t SourceEdge() const { return reinterpret_cast<uintptr_t>(s); }

    // A piece of 1, 2, 4, 8, 16 or 32 bytes at any alignment.
    template <size_t piece>
    void MovePiece()
    {
      const uint8_t * from = Source(piece);
      uint8_t * to = Destination(piece);
      if constexpr (piece == 32) {
        const I64x2 low = LoadUnaligned<I64x2>(from);
        const I64x2 high = LoadUnaligned<I64x2>(from + 16);
        StoreUnaligned(to, low);
        StoreUnaligned(to + 16, high);
      } else if constexpr (piece == 16) {
        StoreUnaligned(to, LoadUnaligned<I64x2>(from));
      } else if constexpr (piece == 8) {
        StoreScalar(to, LoadScalar<uint64_t>(from));
      } else if constexpr (piece == 4) {
        StoreScalar(to, LoadScalar<uint32_t>(from));
      } else if constexpr (piece == 2) {
        StoreScalar(to, LoadScalar<uint16_t>(from));
      } else {
        *to = *from;
      }
      Advance(piece);
    }

    // count 16-byte units with aligned stores, loaded by Units.
    template <size_t count, class Units>
    void MoveAlignedUnits()
    {
      CopyUnits<count, Units>(Source(16 * count), Destination(16 * count));
      Advance(16 * count);
    }

  private:
    // The start of the next piece of the given size in the walk's direction.
    const uint8_t * Source(size_t bytes) const { return upward ? s : s - bytes; }
    uint8_t * Destination(size_t bytes) const { return upward ? d : d - bytes; }

    void Advance(size_t bytes)
    {
      s = upward ? s + bytes : s - bytes;
      d = upward ? d + bytes : d - bytes;
      left -= bytes;
    }

    const uint8_t * s;
    uint8_t * d;
    size_t left;
};

// Pieces as the bits of the bytes left say, largest first, down to single
// bytes.
template <MoveCode code, size_t largest, bool upward>
[[gnu::always_inline]] inline void MoveRest(MoveWalk<upward> & walk)
{
  if constexpr (largest >= 32)
    if (walk.Left() & 32)
      walk.template MovePiece<32>();
  if (walk.Left() & 16)
    walk.template MovePiece<16>();
  if (walk.Left() & 8)
    walk.template MovePiece<8>();
  if (walk.Left() & 4)
    walk.template MovePiece<4>();
  if constexpr (code == MoveCode::B)
    if (walk.Left() & 2)
      walk.template MovePiece<2>();
  while (walk.Left() > 0)
    walk.template MovePiece<1>();
}

template <MoveCode code, bool upward>
inline void MoveInDirection(const uint8_t * s, uint8_t * d, size_t n)
{
  MoveWalk<upward> walk(s, d, n);
  if (n < 64) {
    MoveRest<code, 32>(walk);
    return;
  }
  const bool bothAligned = ((reinterpret_cast<uintptr_t>(s) | reinterpret_cast<uintptr_t>(d)) & 15) == 0;
  if (code == MoveCode::B && bothAligned) {
    while (walk.Left() >= 64)
      walk.template MoveAlignedUnits<4, AlignedUnits>();
    MoveRest<code, 32>(walk);
    return;
  }
  // Bring the destination's working edge to a multiple of 16.
  const size_t misalignment = walk.DestinationEdge() & 15;
  const size_t head = upward ? (16 - misalignment) & 15 : misalignment;
  if constexpr (code == MoveCode::A) {
    if (head & 8)
      walk.template MovePiece<8>();
    if (head & 4)
      walk.template MovePiece<4>();
    for (size_t i = 0; i < (head & 3); ++i)
      walk.template MovePiece<1>();
  } else {
    if (head & 1)
      walk.template MovePiece<1>();
    if (head & 2)
      walk.template MovePiece<2>();
    if (head & 4)
      walk.template MovePiece<4>();
    if (head & 8)
      walk.template MovePiece<8>();
  }
  const uintptr_t sourceMisalignment = walk.SourceEdge() & 15;
  if (sourceMisalignment == 0)
    while (walk.Left() >= 32)
      walk.template MoveAlignedUnits<2, AlignedUnits>();
  else if (sourceMisalignment == 4 || sourceMisalignment == 12)
    while (walk.Left() >= 32)
      walk.template MoveAlignedUnits<2, QuarterUnits>();
  else
    while (walk.Left() >= 32)
      walk.template MoveAlignedUnits<2, HalfUnits>();
  MoveRest<code, 16>(walk);
}

template <MoveCode code>
inline void MoveBytes(const void * src, void * dst, int32_t length)
{
  const uint8_t * s = static_cast<const uint8_t *>(src);
  uint8_t * d = static_cast<uint8_t *>(dst);
  const size_t n = static_cast<size_t>(length);
  if (d == s)
    return;
  if (d < s)
    MoveInDirection<code, true>(s, d, n);
  else
    MoveInDirection<code, false>(s, d, n);
}

} // namespace engine::ENGINE_LEVEL

#endif
