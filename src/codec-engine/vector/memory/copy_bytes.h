// The byte copy of slots 1 to 5: one skeleton, three codes. Level code: the
// instantiating source names the level (copy code A at SSE2, B at SSE3, C at
// SSSE3).
#pragma once

#include "codec-engine/core/lanes.h"
#include "codec-engine/vector/memory/cache_size.h"
#include "codec-engine/vector/memory/units.h"

#if defined(__SSE2__)

#include <stddef.h>
#include <stdint.h>

namespace engine::ENGINE_LEVEL {

// What sets the three codes apart. All of them leave the same bytes; they
// differ in their loads, in the size above which they ask for the cache size
// (the gate), in how far apart the streaming copy touches the source ahead of
// its stores, and in their paths for aligned and misaligned sources.
enum class CopyCode
{
  A,   // SSE2: 8- and 4-byte loads under a misaligned source
  B,   // SSE3: unaligned 16-byte loads
  C    // SSSE3: aligned loads joined by a byte shift
};

template <CopyCode code>
struct CopyPolicy;

template <>
struct CopyPolicy<CopyCode::A>
{
  static constexpr size_t gate = 131073;     // asks above 128 KiB
  static constexpr size_t touchStride = 32;
};

template <>
struct CopyPolicy<CopyCode::B>
{
  static constexpr size_t gate = 524288;     // asks from 512 KiB
  static constexpr size_t touchStride = 64;
};

template <>
struct CopyPolicy<CopyCode::C>
{
  static constexpr size_t gate = 1048576;    // asks from 1 MiB
  static constexpr size_t touchStride = 64;
};

template <class Scalar>
inline void CopyScalar(const uint8_t * s, uint8_t * d)
{
  StoreScalar<Scalar>(d, LoadScalar<Scalar>(s));
}

inline void Copy16(const uint8_t * s, uint8_t * d)
{
  StoreUnaligned(d, LoadUnaligned<I64x2>(s));
}

// A piece of 1, 2, 4 or 8 bytes.
template <size_t piece>
inline void CopyPiece(const uint8_t * s, uint8_t * d)
{
  if constexpr (piece == 8)
    CopyScalar<uint64_t>(s, d);
  else if constexpr (piece == 4)
    CopyScalar<uint32_t>(s, d);
  else if constexpr (piece == 2)
    CopyScalar<uint16_t>(s, d);
  else
    *d = *s;
}

// The pieces of 8, 4, 2 and 1 bytes that the low bits of n ask for, upward
// from offset o.
inline void CopyPiecesUpward(const uint8_t * s, uint8_t * d, size_t o, size_t n)
{
  if (n & 8) {
    CopyPiece<8>(s + o, d + o);
    o += 8;
  }
  if (n & 4) {
    CopyPiece<4>(s + o, d + o);
    o += 4;
  }
  if (n & 2) {
    CopyPiece<2>(s + o, d + o);
    o += 2;
  }
  if (n & 1)
    CopyPiece<1>(s + o, d + o);
}

// Below 64 bytes.
template <CopyCode code>
inline void CopySmall(const uint8_t * s, uint8_t * d, size_t n)
{
  if constexpr (code == CopyCode::C) {
    // Upward pieces as the bits of n say, then the last bytes downward.
    size_t o = 0;
    if (n & 32) {
      const I64x2 low = LoadUnaligned<I64x2>(s);
      const I64x2 high = LoadUnaligned<I64x2>(s + 16);
      StoreUnaligned(d, low);
      StoreUnaligned(d + 16, high);
      o = 32;
    }
    if (n & 16) {
      Copy16(s + o, d + o);
      o += 16;
    }
    if (n & 8) {
      CopyScalar<uint64_t>(s + o, d + o);
      o += 8;
    }
    if (n & 4) {
      CopyScalar<uint32_t>(s + o, d + o);
      o += 4;
    }
    for (size_t i = n; i > o; --i)
      d[i - 1] = s[i - 1];
  } else {
    // Below 4 bytes one by one from the last; otherwise the last 4 bytes,
    // 4-byte units downward from the highest offset at which the
    // destination is a multiple of 4, and the first 4 bytes.
    if (n < 4) {
      for (size_t i = n; i > 0; --i)
        d[i - 1] = s[i - 1];
      return;
    }
    CopyScalar<uint32_t>(s + n - 4, d + n - 4);
    const uintptr_t last = reinterpret_cast<uintptr_t>(d) + n - 4;
    for (ptrdiff_t o = static_cast<ptrdiff_t>((last & ~uintptr_t(3)) - reinterpret_cast<uintptr_t>(d));
         o > 0; o -= 4)
      CopyScalar<uint32_t>(s + o, d + o);
    CopyScalar<uint32_t>(s, d);
  }
}

// Both pointers multiples of 16.
inline void CopyAlignedUpward(const uint8_t * s, uint8_t * d, size_t n)
{
  size_t o = 0;
  for (; n - o >= 64; o += 64)
    CopyUnits<4>(s + o, d + o);
  if ((n - o) & 32) {
    CopyUnits<2>(s + o, d + o);
    o += 32;
  }
  if ((n - o) & 16) {
    CopyUnits<1>(s + o, d + o);
    o += 16;
  }
  CopyPiecesUpward(s, d, o, n - o);
}

inline void CopyAlignedDownward(const uint8_t * s, uint8_t * d, size_t n)
{
  size_t r = n;
  if (r & 1) {
    r -= 1;
    CopyPiece<1>(s + r, d + r);
  }
  if (r & 2) {
    r -= 2;
    CopyPiece<2>(s + r, d + r);
  }
  if (r & 4) {
    r -= 4;
    CopyPiece<4>(s + r, d + r);
  }
  if (r & 8) {
    r -= 8;
    CopyPiece<8>(s + r, d + r);
  }
  if (r & 16) {
    r -= 16;
    CopyUnits<1>(s + r, d + r);
  }
  if (r & 32) {
    r -= 32;
    CopyUnits<2>(s + r, d + r);
  }
  while (r > 0) {
    r -= 64;
    CopyUnits<4>(s + r, d + r);
  }
}

// Both pointers multiples of 16: the direction follows the two addresses
// modulo 4,096 (never the overlap, which a copy does not handle), so that the
// loads do not chase the stores through the same cache sets.
inline void CopyAlignedByDirection(const uint8_t * s, uint8_t * d, size_t n)
{
  const ptrdiff_t distance = static_cast<ptrdiff_t>(reinterpret_cast<uintptr_t>(s) & 4095) -
                             static_cast<ptrdiff_t>(reinterpret_cast<uintptr_t>(d) & 4095);
  if ((distance > 0 && distance <= 160) || distance < -3936)
    CopyAlignedUpward(s, d, n);
  else
    CopyAlignedDownward(s, d, n);
}

// The destination a multiple of 16; upward, loading by Units.
template <CopyCode code, class Units>
inline void CopyUpward(const uint8_t * s, uint8_t * d, size_t n)
{
  for (; n >= 64; n -= 64, s += 64, d += 64)
    CopyUnits<4, Units>(s, d);
  for (; n >= 16; n -= 16, s += 16, d += 16)
    CopyUnits<1, Units>(s, d);
  CopySmall<code>(s, d, n);
}

// Bytes m to 15 of low followed by bytes 0 to m - 1 of high.
template <int m>
inline U8x16 JoinShifted(U8x16 low, U8x16 high)
{
  return __builtin_shuffle(low, high,
    U8x16{ m, m + 1, m + 2, m + 3, m + 4, m + 5, m + 6, m + 7,
           m + 8, m + 9, m + 10, m + 11, m + 12, m + 13, m + 14, m + 15 });
}

// The source m (4, 8 or 12) past a multiple of 16, the destination a multiple
// of 16, n at least 64: the first 16 bytes unaligned, then aligned loads
// joined pairwise, 64 bytes per step while 80 or more remain (so that the
// last aligned load stays inside the source).
template <int m>
inline void CopyJoined(const uint8_t * s, uint8_t * d, size_t n)
{
  Copy16(s, d);
  s += 16;
  d += 16;
  n -= 16;
  const uint8_t * a = s - m;
  U8x16 previous = Load<U8x16>(a);
  for (; n >= 80; n -= 64, s += 64, d += 64, a += 64) {
    const U8x16 x1 = Load<U8x16>(a + 16);
    const U8x16 x2 = Load<U8x16>(a + 32);
    const U8x16 x3 = Load<U8x16>(a + 48);
    const U8x16 x4 = Load<U8x16>(a + 64);
    Store(d, JoinShifted<m>(previous, x1));
    Store(d + 16, JoinShifted<m>(x1, x2));
    Store(d + 32, JoinShifted<m>(x2, x3));
    Store(d + 48, JoinShifted<m>(x3, x4));
    previous = x4;
  }
  CopyUpward<CopyCode::C, UnalignedUnits>(s, d, n);
}

// From n at least 256 KiB or so, past the caches: every 256 KiB of source is
// first touched once per stride, then copied with non-temporal stores.
template <CopyCode code>
inline void CopyStreaming(const uint8_t * s, uint8_t * d, size_t n)
{
  constexpr size_t block = 256 * 1024;
  constexpr size_t stride = CopyPolicy<code>::touchStride;
  CountStreamingRun();
  for (; n >= block; n -= block) {
    for (size_t o = 0; o < block; o += stride)
      static_cast<void>(*static_cast<const volatile uint8_t *>(s + o));
    for (size_t o = 0; o < block; o += 16, s += 16, d += 16)
      StoreStreaming(d, LoadUnaligned<I64x2>(s));
  }
  for (size_t o = n; o >= stride; o -= stride)
    static_cast<void>(*static_cast<const volatile uint8_t *>(s + o - stride));
  for (; n >= 16; n -= 16, s += 16, d += 16)
    StoreStreaming(d, LoadUnaligned<I64x2>(s));
  StoreFence();
  CopySmall<code>(s, d, n);
}

// The cached copy under a destination that is a multiple of 16.
template <CopyCode code>
inline void CopyCached(const uint8_t * s, uint8_t * d, size_t n, bool afterHead)
{
  const uintptr_t misalignment = reinterpret_cast<uintptr_t>(s) & 15;
  if constexpr (code == CopyCode::A) {
    if (misalignment == 0 && !afterHead)
      CopyUpward<code, AlignedUnits>(s, d, n);
    else if (misalignment == 4 || misalignment == 12)
      CopyUpward<code, QuarterUnits>(s, d, n);
    else
      CopyUpward<code, HalfUnits>(s, d, n);
  } else if constexpr (code == CopyCode::B) {
    if (misalignment == 0) {
      if (n < 512)
        CopyAlignedDownward(s, d, n);
      else
        CopyAlignedByDirection(s, d, n);
      return;
    }
    CopyUpward<code, UnalignedUnits>(s, d, n);
  } else {
    switch (misalignment) {
      case 0: CopyAlignedByDirection(s, d, n); break;
      case 4: CopyJoined<4>(s, d, n); break;
      case 8: CopyJoined<8>(s, d, n); break;
      case 12: CopyJoined<12>(s, d, n); break;
      default: CopyUpward<code, UnalignedUnits>(s, d, n); break;
    }
  }
}

template <CopyCode code>
inline void * CopyBytes(const void * src, void * dst, int32_t length)
{
  const uint8_t * s = static_cast<const uint8_t *>(src);
  uint8_t * d = static_cast<uint8_t *>(dst);
  size_t n = static_cast<size_t>(length);
  if (n < 64) {
    CopySmall<code>(s, d, n);
    return dst;
  }
  bool afterHead = false;
  if (const uintptr_t misalignment = reinterpret_cast<uintptr_t>(d) & 15) {
    // The first 16 bytes unaligned; the aligned steps then copy some of them
    // a second time, with the same values.
    Copy16(s, d);
    const size_t head = 16 - misalignment;
    s += head;
    d += head;
    n -= head;
    if (n < 64) {
      CopySmall<code>(s, d, n);
      return dst;
    }
    if (code != CopyCode::A && (reinterpret_cast<uintptr_t>(s) & 15) == 0) {
      CopyCached<code>(s, d, n, true);
      return dst;
    }
    afterHead = true;
  }
  if (n >= CopyPolicy<code>::gate) {
    const uint32_t cacheSize = EngineGetCacheSize();
    if (cacheSize != CacheSizeUnknown && n >= cacheSize / 2) {
      CopyStreaming<code>(s, d, n);
      return dst;
    }
  }
  CopyCached<code>(s, d, n, afterHead);
  return dst;
}

} // namespace engine::ENGINE_LEVEL

#endif
