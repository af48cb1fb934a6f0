// The first position of the extremum of a vector, for the SIMD searches:
// short vectors in one scan; long ones up to a 16-byte boundary one by one,
// then in aligned runs of whole blocks of 8 whose extremum (Block8) is
// located (FindIndexF32) only when it beats the best so far, then the tail.
// Level code: included by SIMD sources only.
#pragma once

#if defined(__SSE2__)

#include "codec-engine/core/lanes.h"

namespace engine::ENGINE_LEVEL {

template <bool largest>
inline bool Beats(float x, float best)
{
  return largest ? x > best : x < best;
}

template <bool largest>
int32_t ScanFrom(const float * v, int32_t from, int32_t to, float & best, int32_t position)
{
  for (int32_t i = from; i < to; ++i) {
    const float x = LoadScalar<float>(v + i);
    if (Beats<largest>(x, best)) {
      best = x;
      position = i;
    }
  }
  return position;
}

// Writes the extremum to *value and returns its first position; count >= 1.
template <bool largest>
int32_t FirstExtremum(const float * v, int32_t count, float * value, void (*block8)(const float *, int32_t, float *),
                      int32_t (*find)(const void *, const void *))
{
  // Longest run handed to the block kernel at once.
  constexpr int32_t runLength = 2048;
  float best = LoadScalar<float>(v);
  int32_t position = 0;
  if (count < 34) {
    position = ScanFrom<largest>(v, 1, count, best, position);
  } else {
    int32_t i = 1;
    while (reinterpret_cast<uintptr_t>(v + i) % 16 != 0)
      ++i;
    position = ScanFrom<largest>(v, 1, i, best, position);
    const int32_t blocksEnd = i + (count - i) / 8 * 8;
    while (i < blocksEnd) {
      const int32_t run = blocksEnd - i < runLength ? blocksEnd - i : runLength;
      float runBest;
      block8(v + i, run, &runBest);
      if (Beats<largest>(runBest, best)) {
        best = runBest;
        position = i + find(v + i, &runBest);
      }
      i += run;
    }
    position = ScanFrom<largest>(v, i, count, best, position);
  }
  *value = best;
  return position;
}

} // namespace engine::ENGINE_LEVEL

#endif
