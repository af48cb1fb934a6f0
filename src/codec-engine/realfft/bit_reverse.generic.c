#include "codec-engine/realfft/bit_reverse.h"

#include <assert.h>
#include <string.h>

// What the list and block walks of the SIMD slots assume, checked in debug
// builds.
#ifndef NDEBUG
static int PowerOfTwo(int32_t n)
{
  return n > 0 && (n & (n - 1)) == 0;
}

static int Apart(const void * a, const void * b, size_t bytes)
{
  const uintptr_t x = (uintptr_t)a, y = (uintptr_t)b;
  return x + bytes <= y || y + bytes <= x;
}
#endif

// Every copy only moves elements (as integers, so that no value passes
// through the floating-point unit), which needs nothing above this level: the
// SIMD copies' block method is here too.

typedef uint64_t Element;

// Elements of `width` bytes (4, 8 or 16, a constant at every call, so that
// each move is one or two integer loads or stores).
#define ENGINE_INLINE static inline __attribute__((always_inline))

ENGINE_INLINE Element GetWide(const void * data, int32_t i, size_t width)
{
  Element e = 0;
  memcpy(&e, (const uint8_t *)data + width * (size_t)i, width);
  return e;
}

ENGINE_INLINE void PutWide(void * data, int32_t i, Element e, size_t width)
{
  memcpy((uint8_t *)data + width * (size_t)i, &e, width);
}

ENGINE_INLINE void ExchangeWide(void * data, int32_t i, int32_t j, size_t width)
{
  uint8_t * p = (uint8_t *)data + width * (size_t)i;
  uint8_t * q = (uint8_t *)data + width * (size_t)j;
  uint8_t held[16];
  memcpy(held, p, width);
  memcpy(p, q, width);
  memcpy(q, held, width);
}

// The swap-pair list: pairs (p, q) of twice the element indices until an
// entry 0, then single entries until the next 0; a pair stands for four
// exchanges, the ending 0 of the pairs and each single entry for one.
ENGINE_INLINE void SwapByList(void * data, int32_t m, const int32_t * list, size_t width)
{
  if (m < 4)
    return;
  const int32_t half = m / 2;
  for (; *list > 0; list += 2) {
    const int32_t a = list[0] / 2, b = list[1] / 2;
    ExchangeWide(data, a, b, width);
    ExchangeWide(data, a + 1, half + b, width);
    ExchangeWide(data, half + a, b + 1, width);
    ExchangeWide(data, half + a + 1, half + b + 1, width);
  }
  do {
    const int32_t c = *list / 2;
    ExchangeWide(data, c + 1, half + c, width);
    ++list;
  } while (*list / 2 > 0);
}

// The same into dst; below 8 elements without the list.
ENGINE_INLINE void CopyByList(const void * src, void * dst, int32_t m, const int32_t * list, size_t width)
{
  if (m < 8) {
    PutWide(dst, 0, GetWide(src, 0, width), width);
    PutWide(dst, m - 1, GetWide(src, m - 1, width), width);
    if (m > 2) {
      PutWide(dst, 1, GetWide(src, 2, width), width);
      PutWide(dst, 2, GetWide(src, 1, width), width);
    }
    return;
  }
  const int32_t half = m / 2;
  for (; *list > 0; list += 2) {
    const int32_t a = list[0] / 2, b = list[1] / 2;
    PutWide(dst, b, GetWide(src, a, width), width);
    PutWide(dst, b + 1, GetWide(src, half + a, width), width);
    PutWide(dst, a, GetWide(src, b, width), width);
    PutWide(dst, a + 1, GetWide(src, half + b, width), width);
    PutWide(dst, half + b, GetWide(src, a + 1, width), width);
    PutWide(dst, half + b + 1, GetWide(src, half + a + 1, width), width);
    PutWide(dst, half + a, GetWide(src, b + 1, width), width);
    PutWide(dst, half + a + 1, GetWide(src, half + b + 1, width), width);
  }
  do {
    const int32_t c = *list / 2;
    PutWide(dst, c, GetWide(src, c, width), width);
    PutWide(dst, c + 1, GetWide(src, half + c, width), width);
    PutWide(dst, half + c, GetWide(src, c + 1, width), width);
    PutWide(dst, half + c + 1, GetWide(src, half + c + 1, width), width);
    ++list;
  } while (*list / 2 > 0);
}

void FftBitReverseInPlace_Generic(float * data, int32_t m, const int32_t * table)
{
  SwapByList(data, m, table, sizeof(Element));
}

void FftBitReverseTile_Sse2(float * tile, int32_t m, const int32_t * swapList)
{
  SwapByList(tile, m, swapList, sizeof(Element));
}

void FftBitReverseCopy_Generic(const float * src, float * dst, int32_t m, const int32_t * table)
{
  CopyByList(src, dst, m, table, sizeof(Element));
}

// The SIMD slots' list walks for 4- and 8-byte elements: integer moves only,
// so this level serves them.

void FftBitReverseSwapInPlaceF32_Sse2(float * data, int32_t n, const int32_t * list)
{
  assert(PowerOfTwo(n));
  SwapByList(data, n, list, 4);
}

void FftBitReverseSwapInPlace_Sse2(float * data, int32_t n, const int32_t * list)
{
  assert(PowerOfTwo(n));
  SwapByList(data, n, list, sizeof(Element));
}

void FftBitReverseSwapInPlaceComplexI16_Sse2(int16_t * data, int32_t n, const int32_t * list)
{
  assert(n < 4 || PowerOfTwo(n));
  SwapByList(data, n, list, 4);
}

void FftBitReverseSwapInPlaceF64_Sse2(double * data, int32_t n, const int32_t * list)
{
  assert(n < 4 || PowerOfTwo(n));
  SwapByList(data, n, list, 8);
}

void FftBitReverseSwapInPlaceComplexF64_Sse2(double * data, int32_t n, const int32_t * list)
{
  assert(n < 4 || PowerOfTwo(n));
  SwapByList(data, n, list, 16);
}

void FftBitReverseSwapCopyF32_Sse2(const float * src, float * dst, int32_t n, const int32_t * list)
{
  assert(PowerOfTwo(n) && Apart(src, dst, 4 * (size_t)n));
  CopyByList(src, dst, n, list, 4);
}

void FftBitReverseSwapCopy_Sse2(const float * src, float * dst, int32_t n, const int32_t * list)
{
  assert(PowerOfTwo(n) && Apart(src, dst, 8 * (size_t)n));
  CopyByList(src, dst, n, list, sizeof(Element));
}

// The block method: element q (m/4) + 4g + s (q, s = 0 .. 3) of group g moves
// to rev2(s) (m/4) + 4g' + rev2(q), g' = rev(g), which entry g of the index
// table gives as 8 g'. Elements of `width` bytes (4, 8 or 16).
static const int32_t reversed2[4] = { 0, 2, 1, 3 };

ENGINE_INLINE void GatherBlock(const void * data, int32_t m, int32_t g, uint8_t * block, size_t width)
{
  for (int32_t q = 0; q < 4; ++q)
    for (int32_t s = 0; s < 4; ++s)
      memcpy(block + width * (size_t)(4 * q + s), (const uint8_t *)data + width * (size_t)(q * (m / 4) + 4 * g + s),
             width);
}

ENGINE_INLINE void ScatterBlock(void * data, int32_t m, int32_t g, const uint8_t * block, size_t width)
{
  for (int32_t q = 0; q < 4; ++q)
    for (int32_t s = 0; s < 4; ++s)
      memcpy((uint8_t *)data + width * (size_t)(reversed2[s] * (m / 4) + 4 * g + reversed2[q]),
             block + width * (size_t)(4 * q + s), width);
}

ENGINE_INLINE void BitReverseBlocks(void * data, int32_t m, const int32_t * table, size_t width)
{
  if (m == 8) {
    ExchangeWide(data, 1, 4, width);
    ExchangeWide(data, 3, 6, width);
    return;
  }
  for (int32_t g = m / 16 - 1; g >= 0; --g) {
    const int32_t partner = table[g] / 8;
    if (partner < g)
      continue;
    uint8_t block[16 * 16], other[16 * 16];
    GatherBlock(data, m, g, block, width);
    GatherBlock(data, m, partner, other, width);
    ScatterBlock(data, m, partner, block, width);
    if (partner != g)
      ScatterBlock(data, m, g, other, width);
  }
}

void FftBitReverseInPlace_Sse2(float * data, int32_t m, const int32_t * table)
{
  BitReverseBlocks(data, m, table, sizeof(Element));
}

// Descending source groups up to `ascendingFrom` elements, ascending
// destination groups from there on; the same result either way.
ENGINE_INLINE void BitReverseCopyBlocks(const void * src, void * dst, int32_t m, const int32_t * table,
                                        int32_t ascendingFrom, size_t width)
{
  static const int32_t eight[8] = { 0, 4, 2, 6, 1, 5, 3, 7 };
  uint8_t block[16 * 16];
  if (m == 8) {
    for (int32_t i = 0; i < 8; ++i)
      memcpy((uint8_t *)dst + width * (size_t)i, (const uint8_t *)src + width * (size_t)eight[i], width);
  } else if (m <= ascendingFrom) {
    for (int32_t g = m / 16 - 1; g >= 0; --g) {
      GatherBlock(src, m, g, block, width);
      ScatterBlock(dst, m, table[g] / 8, block, width);
    }
  } else {
    for (int32_t g = 0; g < m / 16; ++g) {
      const int32_t partner = table[g] / 8;
      GatherBlock(src, m, partner, block, width);
      ScatterBlock(dst, m, g, block, width);
    }
  }
}

void FftBitReverseCopy_Sse2(const float * src, float * dst, int32_t m, const int32_t * table)
{
  BitReverseCopyBlocks(src, dst, m, table, 32768, sizeof(Element));
}

void FftBitReverseCopy_Sse3(const float * src, float * dst, int32_t m, const int32_t * table)
{
  BitReverseCopyBlocks(src, dst, m, table, 65536, sizeof(Element));
}

// The block method for real floats, real doubles and complex doubles; the
// SSE3 slot's copies switch to destination order at twice the size.
void FftBitReverseInPlaceF32_Sse2(float * data, int32_t n, const int32_t * table)
{
  assert(PowerOfTwo(n) && n >= 8);
  BitReverseBlocks(data, n, table, 4);
}

void FftBitReverseInPlaceF64_Sse2(double * data, int32_t n, const int32_t * table)
{
  assert(PowerOfTwo(n) && n >= 8);
  BitReverseBlocks(data, n, table, 8);
}

void FftBitReverseInPlaceComplexF64_Sse2(double * data, int32_t n, const int32_t * table)
{
  assert(PowerOfTwo(n) && n >= 8);
  BitReverseBlocks(data, n, table, 16);
}

#define BIT_REVERSE_COPY(name, type, width, suffix, threshold) \
  void name##_##suffix(const type * src, type * dst, int32_t n, const int32_t * table) \
  { \
    assert(PowerOfTwo(n) && n >= 8 && Apart(src, dst, (size_t)(width) * (size_t)n)); \
    BitReverseCopyBlocks(src, dst, n, table, threshold, width); \
  }

BIT_REVERSE_COPY(FftBitReverseCopyF32, float, 4, Sse2, 65536)
BIT_REVERSE_COPY(FftBitReverseCopyF32, float, 4, Sse3, 131072)
BIT_REVERSE_COPY(FftBitReverseCopyF64, double, 8, Sse2, 32768)
BIT_REVERSE_COPY(FftBitReverseCopyF64, double, 8, Sse3, 65536)
BIT_REVERSE_COPY(FftBitReverseCopyComplexF64, double, 16, Sse2, 32768)
BIT_REVERSE_COPY(FftBitReverseCopyComplexF64, double, 16, Sse3, 65536)
#undef BIT_REVERSE_COPY
