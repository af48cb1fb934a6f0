// Test signals of the filter and correlation tests, the same on every run.
#pragma once

#include <math.h>
#include <stdint.h>

#include <random>
#include <vector>

namespace engine_test {

// Uniform in [-1, 1), floats or doubles.
template <class T = float>
inline std::vector<T> Noise(size_t count, uint32_t seed)
{
  std::mt19937 generator(seed);
  std::uniform_real_distribution<T> value(-1.0, 1.0);
  std::vector<T> values(count);
  for (T & v : values)
    v = value(generator);
  return values;
}

// Values spread over 24 binades, so that any other order of additions
// rounds differently somewhere.
inline std::vector<float> WideValues(size_t count, uint32_t seed)
{
  std::mt19937 generator(seed);
  std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
  std::uniform_int_distribution<int> exponent(-12, 12);
  std::vector<float> values(count);
  for (float & v : values)
    v = ldexpf(mantissa(generator), exponent(generator));
  return values;
}

} // namespace engine_test
