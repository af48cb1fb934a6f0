// Checks shared by the vector-core tests: element-wise cores against exact
// expectations at every length and address that matters, and sample data.
#pragma once

#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace vector_test {

using namespace engine_test;

// 1 to 40, 64 and 1,000 elements.
inline std::vector<int32_t> TestLengths()
{
  std::vector<int32_t> lengths;
  for (int32_t n = 1; n <= 40; ++n)
    lengths.push_back(n);
  lengths.push_back(64);
  lengths.push_back(1000);
  return lengths;
}

template <class T>
uint64_t BitsOf(T value)
{
  uint64_t bits = 0;
  memcpy(&bits, &value, sizeof value);
  return bits;
}

inline float FloatOfBits(uint32_t bits)
{
  float value;
  memcpy(&value, &bits, sizeof value);
  return value;
}

// Floats over a wide range, with zeros of both signs, infinities, a quiet
// NaN and subnormals sprinkled in.
inline std::vector<float> MixedFloats(size_t count, uint32_t seed, bool specials = true)
{
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> mantissa(-2.0f, 2.0f);
  std::uniform_int_distribution<int> exponent(-20, 20);
  std::vector<float> values(count);
  const float special[] = { 0.0f, -0.0f, INFINITY, -INFINITY, FloatOfBits(0x7FC00000), 1e-40f, -3e-42f };
  for (size_t i = 0; i < count; ++i) {
    values[i] = ldexpf(mantissa(random), exponent(random));
    if (specials && random() % 11 == 0)
      values[i] = special[random() % (sizeof special / sizeof special[0])];
  }
  return values;
}

template <class T>
std::vector<T> RandomIntegers(size_t count, uint32_t seed)
{
  std::mt19937 random(seed);
  std::uniform_int_distribution<int64_t> any(std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
  std::vector<T> values(count);
  for (size_t i = 0; i < count; ++i) {
    values[i] = static_cast<T>(any(random));
    if (random() % 13 == 0)
      values[i] = random() % 2 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
  }
  return values;
}

// What a scalar loop gives for a scaled conversion to integers: x * 2^-s
// rounded to nearest even (m not 0) or truncated, saturated to low ..
// high; a NaN gives 0.
inline int64_t ScaledToInteger(double x, int32_t m, int32_t s, int64_t low, int64_t high)
{
  if (std::isnan(x))
    return 0;
  const double v = std::ldexp(x, -s);
  if (std::isinf(v))
    return v > 0 ? high : low;
  const double r = m ? std::nearbyint(v) : std::trunc(v);
  return r > high ? high : r < low ? low : static_cast<int64_t>(r);
}

// Runs call(src, dst, n) on the first n inputs for every test length, with
// source and destination at every offset of their element sizes, and once
// with the source flush against a guard page on either side; expects the
// first n expected outputs bit for bit and nothing written around them.
template <class In, class Out>
void ExpectElementwise(const std::vector<In> & input, const std::vector<Out> & expected,
                       const std::function<void(const In *, Out *, int32_t)> & call)
{
  for (int32_t n : TestLengths()) {
    if (static_cast<size_t>(n) > input.size())
      continue;
    for (size_t srcOffset : VectorOffsets(sizeof(In))) {
      for (size_t dstOffset : VectorOffsets(sizeof(Out))) {
        GuardedArray<In> src(n, srcOffset);
        src.Assign(std::vector<In>(input.begin(), input.begin() + n));
        GuardedArray<Out> dst(n, dstOffset);
        Checked([&] { call(src.data(), dst.data(), n); });
        const ::testing::AssertionResult same = SameBytes(dst.data(), expected.data(), n * sizeof(Out));
        if (!same || !dst.CanariesIntact()) {
          ADD_FAILURE() << "n = " << n << ", source offset " << srcOffset << ", destination offset "
                        << dstOffset << ": " << (same ? dst.CanariesIntact().message() : same.message());
          return;
        }
      }
    }
    for (PageEdge edge : { PageEdge::Before, PageEdge::After }) {
      PageEdgeBytes src(n * sizeof(In), edge);
      memcpy(src.data(), input.data(), n * sizeof(In));
      std::vector<Out> dst(n);
      Checked([&] { call(reinterpret_cast<const In *>(src.data()), dst.data(), n); });
      EXPECT_TRUE(SameBytes(dst.data(), expected.data(), n * sizeof(Out))) << "n = " << n << " at a page edge";
    }
  }
}

// A copy of a core under its name, with the slot that must run it.
template <class Core>
struct NamedCopy
{
  const char * name;
  Core core;
  int slot;
};

// Runs body for every copy the host can run, traced by the copy's name.
template <class Core>
void ForEachCopy(const std::vector<NamedCopy<Core>> & copies, const std::function<void(Core)> & body)
{
  for (const NamedCopy<Core> & copy : copies) {
    if (!HostRunsSlot(copy.slot))
      continue;
    SCOPED_TRACE(copy.name);
    body(copy.core);
  }
}

} // namespace vector_test

// The five named copies of a core family, slots 1 to 5.
#define SIMD_COPIES(family) \
  { #family "_Sse2", family##_Sse2, 1 }, { #family "_Sse3", family##_Sse3, 2 }, \
  { #family "_Ssse3", family##_Ssse3, 3 }, { #family "_Sse41", family##_Sse41, 4 }, \
  { #family "_Avx", family##_Avx, 5 }
