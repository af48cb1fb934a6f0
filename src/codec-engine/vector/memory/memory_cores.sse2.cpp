// The SSE2 memory cores: the fills and the clear of slots 1 to 5, copy code
// A (slot 1) and move code A (slots 1 and 2).
#include "codec-engine/vector/memory/memory_cores.h"

#include "codec-engine/core/lanes.h"
#include "codec-engine/vector/memory/cache_size.h"
#include "codec-engine/vector/memory/copy_bytes.h"
#include "codec-engine/vector/memory/move_bytes.h"

#include <stddef.h>
#include <type_traits>

namespace engine::ENGINE_LEVEL {
namespace {

// Stores below 16 bytes of a repeating pattern whose period divides 8: at
// most two stores of 8, 4 or 2 bytes, overlapping when the length asks for
// it. bytes is a multiple of the period, which the offsets of both stores
// then are as well.
void StorePatternShort(uint8_t * d, size_t bytes, uint64_t pattern)
{
  if (bytes >= 8) {
    StoreScalar(d, pattern);
    if (bytes > 8)
      StoreScalar(d + bytes - 8, pattern);
  } else if (bytes >= 4) {
    StoreScalar(d, static_cast<uint32_t>(pattern));
    if (bytes > 4)
      StoreScalar(d + bytes - 4, static_cast<uint32_t>(pattern));
  } else if (bytes >= 2) {
    StoreScalar(d, static_cast<uint16_t>(pattern));
  }
}

void StreamPattern(uint8_t * d, size_t bytes, I64x2 pattern)
{
  CountStreamingRun();
  for (; bytes >= 16; bytes -= 16, d += 16)
    StoreStreaming(d, pattern);
  StoreFence();
  StorePatternShort(d, bytes, static_cast<uint64_t>(pattern[0]));
}

// Fills bytes (a multiple of the element width w) from d, a multiple of w,
// with the pattern repeated across 16 bytes, in phase with d. Above the gate
// (1 MiB of elements) it first stores single elements up to a multiple of
// 16 and asks for the cache size.
template <size_t w>
void FillInPhase(uint8_t * d, size_t n, I64x2 pattern)
{
  const uint64_t low = static_cast<uint64_t>(pattern[0]);
  size_t bytes = n * w;
  if (n > (size_t(1) << 20) / w) {
    for (; reinterpret_cast<uintptr_t>(d) & 15; d += w, bytes -= w)
      StorePatternShort(d, w, low);
    const uint32_t cacheSize = EngineGetCacheSize();
    if (cacheSize != CacheSizeUnknown && bytes > cacheSize) {
      StreamPattern(d, bytes, pattern);
      return;
    }
  }
  if (bytes < 16) {
    StorePatternShort(d, bytes, low);
    return;
  }
  uint8_t * const end = d + bytes;
  StoreUnaligned(d, pattern);
  uint8_t * p = reinterpret_cast<uint8_t *>((reinterpret_cast<uintptr_t>(d) & ~uintptr_t(15)) + 16);
  for (; end - p >= 64; p += 64) {
    Store(p, pattern);
    Store(p + 16, pattern);
    Store(p + 32, pattern);
    Store(p + 48, pattern);
  }
  for (; end - p >= 16; p += 16)
    Store(p, pattern);
  StorePatternShort(p, static_cast<size_t>(end - p), low);
}

// 16-byte elements from a multiple of 16.
void Fill128Aligned(uint8_t * d, size_t n, I64x2 value)
{
  if (n > 65536) {
    const uint32_t cacheSize = EngineGetCacheSize();
    if (cacheSize != CacheSizeUnknown && 16 * static_cast<uint64_t>(n) > cacheSize) {
      CountStreamingRun();
      for (size_t i = 0; i < n; ++i, d += 16)
        StoreStreaming(d, value);
      StoreFence();
      return;
    }
  }
  for (; n >= 4; n -= 4, d += 64) {
    Store(d, value);
    Store(d + 16, value);
    Store(d + 32, value);
    Store(d + 48, value);
  }
  for (; n > 0; --n, d += 16)
    Store(d, value);
}

// The value as 16 bytes of repeats, and the same with its two halves swapped.
template <class Element>
I64x2 Repeated(Element value)
{
  typedef Element Lanes __attribute__((vector_size(16)));
  const Lanes lanes = Lanes{} + value;
  return (I64x2)lanes;
}

template <class Element>
Element SwapHalves(Element value)
{
  typedef typename std::make_unsigned<Element>::type Bits;
  const int half = 4 * sizeof(Element);
  const Bits bits = static_cast<Bits>(value);
  return static_cast<Element>(static_cast<Bits>(bits >> half | bits << half));
}

// n elements of 2, 4 or 8 bytes from any address.
template <class Element>
void * Fill(Element value, void * dst, int32_t count)
{
  const size_t w = sizeof(Element);
  const size_t n = static_cast<size_t>(count);
  uint8_t * d = static_cast<uint8_t *>(dst);
  const uintptr_t address = reinterpret_cast<uintptr_t>(d);
  if (address % w == 0) {
    FillInPhase<w>(d, n, Repeated(value));
  } else if (w >= 4 && address % (w / 2) == 0) {
    // Half an element off: the first and the last element alone, and between
    // them n - 1 elements of the value with its halves swapped, which start
    // in phase.
    StoreScalar(d, value);
    StoreScalar(d + w * (n - 1), value);
    if (n > 1)
      FillInPhase<w>(d + w / 2, n - 1, Repeated(SwapHalves(value)));
  } else {
    for (size_t i = 0; i < n; ++i)
      StoreScalar(d + w * i, value);
  }
  return dst;
}

void * Fill128(EngineI128 value, void * dst, int32_t count)
{
  const size_t n = static_cast<size_t>(count);
  uint8_t * d = static_cast<uint8_t *>(dst);
  const I64x2 lanes = LoadUnaligned<I64x2>(value.bytes);
  const uintptr_t address = reinterpret_cast<uintptr_t>(d);
  if (address % 16 == 0) {
    Fill128Aligned(d, n, lanes);
  } else if (address % 8 == 0) {
    StoreScalar(d, lanes[0]);
    StoreScalar(d + 16 * n - 8, lanes[1]);
    if (n > 1)
      Fill128Aligned(d + 8, n - 1, I64x2{ lanes[1], lanes[0] });
  } else {
    for (size_t i = 0; i < n; ++i)
      StoreUnaligned(d + 16 * i, lanes);
  }
  return dst;
}

// Below 16 bytes: two overlapping stores of 8 or 4 bytes (one for exactly 8
// or 4), or single bytes.
void ZeroShort(uint8_t * d, size_t n)
{
  if (n >= 8) {
    StoreScalar<uint64_t>(d, 0);
    if (n > 8)
      StoreScalar<uint64_t>(d + n - 8, 0);
  } else if (n >= 4) {
    StoreScalar<uint32_t>(d, 0);
    if (n > 4)
      StoreScalar<uint32_t>(d + n - 4, 0);
  } else {
    for (size_t i = 0; i < n; ++i)
      d[i] = 0;
  }
}

// Below 64 bytes from a multiple of 16.
void ZeroAlignedTail(uint8_t * d, size_t n)
{
  const I64x2 zero = {};
  for (; n >= 16; n -= 16, d += 16)
    Store(d, zero);
  ZeroShort(d, n);
}

void * ZeroBytes(void * dst, int32_t count)
{
  uint8_t * d = static_cast<uint8_t *>(dst);
  size_t n = static_cast<size_t>(count);
  if (n < 16) {
    ZeroShort(d, n);
    return dst;
  }
  if (const size_t misalignment = reinterpret_cast<uintptr_t>(d) & 15) {
    const size_t head = 16 - misalignment;
    // 1, 2, 4 and 8 bytes as the bits of the distance to a multiple of 16 say.
    if (head & 1)
      *d++ = 0;
    if (head & 2) {
      StoreScalar<uint16_t>(d, 0);
      d += 2;
    }
    if (head & 4) {
      StoreScalar<uint32_t>(d, 0);
      d += 4;
    }
    if (head & 8) {
      StoreScalar<uint64_t>(d, 0);
      d += 8;
    }
    n -= head;
  }
  if (n >= 64) {
    const I64x2 zero = {};
    if (n > 524288) {
      const uint32_t cacheSize = EngineGetCacheSize();
      if (cacheSize != CacheSizeUnknown && n >= cacheSize) {
        CountStreamingRun();
        for (; n >= 16; n -= 16, d += 16)
          StoreStreaming(d, zero);
        StoreFence();
        ZeroShort(d, n);
        return dst;
      }
    }
    for (; n >= 64; n -= 64, d += 64) {
      Store(d, zero);
      Store(d + 16, zero);
      Store(d + 32, zero);
      Store(d + 48, zero);
    }
  }
  ZeroAlignedTail(d, n);
  return dst;
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

void * SetI16Core_Sse2(int16_t value, void * dst, int32_t n)
{
  return Fill(value, dst, n);
}

void * SetI32Core_Sse2(int32_t value, void * dst, int32_t n)
{
  return Fill(value, dst, n);
}

void * SetI64Core_Sse2(int64_t value, void * dst, int32_t n)
{
  return Fill(value, dst, n);
}

void * SetI128Core_Sse2(EngineI128 value, void * dst, int32_t n)
{
  return Fill128(value, dst, n);
}

void * ZeroBytesCore_Sse2(void * dst, int32_t n)
{
  return ZeroBytes(dst, n);
}

void * CopyBytesCore_Sse2(const void * src, void * dst, int32_t n)
{
  return CopyBytes<CopyCode::A>(src, dst, n);
}

void MoveBytesCore_Sse2(const void * src, void * dst, int32_t n)
{
  MoveBytes<MoveCode::A>(src, dst, n);
}

} // extern "C"
