// The walk of the element-wise cores: single elements until the destination
// reaches a 16-byte boundary, blocks in between, single elements at the end.
// Level code. The split only chooses instructions: a single element and a
// lane of a block compute the same value.
#pragma once

#include "codec-engine/core/lanes.h"

#if defined(__SSE2__)

#include <stddef.h>
#include <stdint.h>

namespace engine::ENGINE_LEVEL {

// How one family walks its vectors.
struct Walk
{
  int32_t block;            // elements per block
  int32_t minimum = 1;      // below this length every element goes singly
  int32_t streamAbove = -1; // elements left after the head above which blocks
                            // stream (-1: never)
};

// Calls single(i) for the elements that go alone and block(i, streaming) for
// each block of walk.block elements from i. anchor is the array whose
// address the head aligns (elementSize bytes per element); an anchor that is
// not even a multiple of its element size gets no head. Streaming is offered
// only when the anchor has reached a 16-byte boundary.
template <class Single, class Block>
inline void Traverse(const void * anchor, size_t elementSize, int32_t n, const Walk & walk,
                     Single && single, Block && block)
{
  int32_t i = 0;
  if (n >= walk.minimum) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(anchor);
    if (address % elementSize == 0)
      for (; i < n && (address + static_cast<size_t>(i) * elementSize) % 16 != 0; ++i)
        single(i);
    const bool aligned = (address + static_cast<size_t>(i) * elementSize) % 16 == 0;
    const bool streaming = aligned && walk.streamAbove >= 0 && n - i > walk.streamAbove;
    for (; n - i >= walk.block; i += walk.block)
      block(i, streaming);
  }
  for (; i < n; ++i)
    single(i);
}

// Lanes to memory, streamed past the caches when asked (at a 16-byte
// boundary) and plainly otherwise.
template <class Lanes>
inline void StoreLanes(void * p, Lanes lanes, bool streaming)
{
  if (streaming)
    StoreStreaming(p, lanes);
  else
    StoreUnaligned(p, lanes);
}

// Single elements at any address.
template <class T>
inline T Get(const T * p, int32_t i)
{
  return LoadScalar<T>(p + i);
}

template <class T>
inline void Put(T * p, int32_t i, T value)
{
  StoreScalar(p + i, value);
}

// d[i] = op(a[i], b[i]) over n elements, the blocks in lanes of Lanes; op
// takes single elements and lanes alike. An operation of one operand passes
// its source twice.
template <class Lanes, class T, class Op>
inline void Map(const T * a, const T * b, T * d, int32_t n, const Walk & walk, Op && op)
{
  constexpr int32_t lanes = sizeof(Lanes) / sizeof(T);
  Traverse(d, sizeof(T), n, walk,
    [&](int32_t i) { Put(d, i, static_cast<T>(op(Get(a, i), Get(b, i)))); },
    [&](int32_t i, bool streaming) {
      for (int32_t k = 0; k < walk.block; k += lanes)
        StoreLanes(d + i + k, op(LoadUnaligned<Lanes>(a + i + k), LoadUnaligned<Lanes>(b + i + k)), streaming);
    });
}

// The element count above which more than blocks whole blocks of width
// elements remain.
constexpr int32_t MoreThanBlocks(int32_t blocks, int32_t width)
{
  return blocks * width + width - 1;
}

} // namespace engine::ENGINE_LEVEL

#endif
