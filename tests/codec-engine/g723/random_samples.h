// Reproducible test signals and the 16- and 32-bit limits the G.723.1
// routines' expectations are written with.
#pragma once

#include <stdint.h>

#include <algorithm>
#include <random>
#include <vector>

namespace g723_test {

using Samples = std::vector<int16_t>;
using Words = std::vector<int32_t>;

// n values drawn evenly from -amplitude .. amplitude.
inline Samples Noise(size_t n, int amplitude, unsigned seed)
{
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> value(-amplitude, amplitude);
  Samples s(n);
  for (int16_t & v : s)
    v = static_cast<int16_t>(value(rng));
  return s;
}

inline Words WideNoise(size_t n, int32_t amplitude, unsigned seed)
{
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int32_t> value(-amplitude, amplitude);
  Words s(n);
  for (int32_t & v : s)
    v = value(rng);
  return s;
}

inline int16_t Sat16(int64_t v)
{
  return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
}

// The low 32 bits, as a two's-complement value.
inline int32_t Wrapped(int64_t v)
{
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

} // namespace g723_test
