#include "codec-engine/realfft/bit_reverse.h"

#include <string.h>

// Every copy only moves 8-byte elements (as integers, so that no value passes
// through the floating-point unit), which needs nothing above this level: the
// SIMD copies' block method is here too.

typedef uint64_t Element;

static Element Get(const float * data, int32_t i)
{
  Element e;
  memcpy(&e, data + 2 * i, sizeof e);
  return e;
}

static void Put(float * data, int32_t i, Element e)
{
  memcpy(data + 2 * i, &e, sizeof e);
}

static void Exchange(float * data, int32_t i, int32_t j)
{
  const Element a = Get(data, i);
  Put(data, i, Get(data, j));
  Put(data, j, a);
}

// The swap-pair list: pairs (p, q) of float offsets until an entry 0, then
// single entries until the next 0; a pair stands for four exchanges, the
// ending 0 of the pairs and each single entry for one.
static void SwapByList(float * data, int32_t m, const int32_t * list)
{
  const int32_t half = m / 2;
  for (; *list > 0; list += 2) {
    const int32_t a = list[0] / 2, b = list[1] / 2;
    Exchange(data, a, b);
    Exchange(data, a + 1, half + b);
    Exchange(data, half + a, b + 1);
    Exchange(data, half + a + 1, half + b + 1);
  }
  do {
    const int32_t c = *list / 2;
    Exchange(data, c + 1, half + c);
    ++list;
  } while (*list / 2 > 0);
}

void FftBitReverseInPlace_Generic(float * data, int32_t m, const int32_t * table)
{
  if (m >= 4)
    SwapByList(data, m, table);
}

void FftBitReverseTile_Sse2(float * tile, int32_t m, const int32_t * swapList)
{
  SwapByList(tile, m, swapList);
}

void FftBitReverseCopy_Generic(const float * src, float * dst, int32_t m, const int32_t * table)
{
  if (m < 8) {
    Put(dst, 0, Get(src, 0));
    Put(dst, m - 1, Get(src, m - 1));
    if (m > 2) {
      Put(dst, 1, Get(src, 2));
      Put(dst, 2, Get(src, 1));
    }
    return;
  }
  const int32_t half = m / 2;
  const int32_t * list = table;
  for (; *list > 0; list += 2) {
    const int32_t a = list[0] / 2, b = list[1] / 2;
    Put(dst, b, Get(src, a));
    Put(dst, b + 1, Get(src, half + a));
    Put(dst, a, Get(src, b));
    Put(dst, a + 1, Get(src, half + b));
    Put(dst, half + b, Get(src, a + 1));
    Put(dst, half + b + 1, Get(src, half + a + 1));
    Put(dst, half + a, Get(src, b + 1));
    Put(dst, half + a + 1, Get(src, half + b + 1));
  }
  do {
    const int32_t c = *list / 2;
    Put(dst, c, Get(src, c));
    Put(dst, c + 1, Get(src, half + c));
    Put(dst, half + c, Get(src, c + 1));
    Put(dst, half + c + 1, Get(src, half + c + 1));
    ++list;
  } while (*list / 2 > 0);
}

// The block method: element q (m/4) + 4g + s (q, s = 0 .. 3) of group g moves
// to rev2(s) (m/4) + 4g' + rev2(q), g' = rev(g), which entry g of the index
// table gives as 8 g'.
static const int32_t reversed2[4] = { 0, 2, 1, 3 };

static void GatherBlock(const float * data, int32_t m, int32_t g, Element block[16])
{
  for (int32_t q = 0; q < 4; ++q)
    for (int32_t s = 0; s < 4; ++s)
      block[4 * q + s] = Get(data, q * (m / 4) + 4 * g + s);
}

static void ScatterBlock(float * data, int32_t m, int32_t g, const Element block[16])
{
  for (int32_t q = 0; q < 4; ++q)
    for (int32_t s = 0; s < 4; ++s)
      Put(data, reversed2[s] * (m / 4) + 4 * g + reversed2[q], block[4 * q + s]);
}

void FftBitReverseInPlace_Sse2(float * data, int32_t m, const int32_t * table)
{
  if (m == 8) {
    Exchange(data, 1, 4);
    Exchange(data, 3, 6);
    return;
  }
  for (int32_t g = m / 16 - 1; g >= 0; --g) {
    const int32_t partner = table[g] / 8;
    if (partner < g)
      continue;
    Element block[16], other[16];
    GatherBlock(data, m, g, block);
    GatherBlock(data, m, partner, other);
    ScatterBlock(data, m, partner, block);
    if (partner != g)
      ScatterBlock(data, m, g, other);
  }
}

// Descending source groups up to `ascendingFrom` elements, ascending
// destination groups from there on; the same result either way.
static void BitReverseCopyBlocks(const float * src, float * dst, int32_t m, const int32_t * table,
                                 int32_t ascendingFrom)
{
  static const int32_t eight[8] = { 0, 4, 2, 6, 1, 5, 3, 7 };
  Element block[16];
  if (m == 8) {
    for (int32_t i = 0; i < 8; ++i)
      Put(dst, i, Get(src, eight[i]));
  } else if (m <= ascendingFrom) {
    for (int32_t g = m / 16 - 1; g >= 0; --g) {
      GatherBlock(src, m, g, block);
      ScatterBlock(dst, m, table[g] / 8, block);
    }
  } else {
    for (int32_t g = 0; g < m / 16; ++g) {
      const int32_t partner = table[g] / 8;
      GatherBlock(src, m, partner, block);
      ScatterBlock(dst, m, g, block);
    }
  }
}

void FftBitReverseCopy_Sse2(const float * src, float * dst, int32_t m, const int32_t * table)
{
  BitReverseCopyBlocks(src, dst, m, table, 32768);
}

void FftBitReverseCopy_Sse3(const float * src, float * dst, int32_t m, const int32_t * table)
{
  BitReverseCopyBlocks(src, dst, m, table, 65536);
}
