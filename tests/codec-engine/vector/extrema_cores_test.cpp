/*
 * Checks the vector reductions (minimum and maximum, their indexed forms, and three zero-crossing
 * counts) against std::min_element, std::max_element and scalar loops. ExpectReduction drives most
 * of these checks: for each test length it runs the reduction on guarded copies at every offset
 * and on data laid against both page edges, comparing results bit for bit. Reduce turns the cores
 * that write through an out-pointer into functions that return the value, so they fit
 * ExpectReduction. Short hand-built vectors then pin down ties, NaN, signed zeros, underflow and
 * the blocked stopping point of the product counter.
 */
#include "codec-engine/vector/reductions/extrema.h"
#include "codec-engine/vector/vector_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace vector_test;

namespace {

// Runs reduce(src, n) on the first n values at every length and offset and
// at both page edges; expects expected(n).
template <class T, class Result>
void ExpectReduction(const std::vector<T> & values, const std::function<Result(const T *, int32_t)> & reduce,
                     const std::function<Result(int32_t)> & expected)
{
  for (int32_t n : TestLengths()) {
    const Result want = expected(n);
    for (size_t offset : VectorOffsets(sizeof(T))) {
      GuardedArray<T> src(n, offset);
      src.Assign(std::vector<T>(values.begin(), values.begin() + n));
      // Results are compared as bits, so -0.0 against 0.0 or two different NaNs count as
      // mismatches.
      const Result got = Checked([&] { return reduce(src.data(), n); });
      ASSERT_EQ(BitsOf(got), BitsOf(want)) << "n = " << n << " at offset " << offset;
    }
    for (PageEdge edge : { PageEdge::Before, PageEdge::After }) {
      // The n * sizeof(T) bytes are copied against each page edge and read back as T; these runs
      // compare only the result.
      PageEdgeBytes src(n * sizeof(T), edge);
      memcpy(src.data(), values.data(), n * sizeof(T));
      ASSERT_EQ(BitsOf(reduce(reinterpret_cast<const T *>(src.data()), n)), BitsOf(want)) << n << " at a page edge";
    }
  }
}

template <class T>
using Extremum = void (*)(const T *, int32_t, T *);

template <class T>
std::function<T(const T *, int32_t)> Reduce(Extremum<T> core)
{
  // Captures core by value so the returned function stays valid after Reduce returns.
  return [core](const T * src, int32_t n) {
    T result;
    core(src, n, &result);
    return result;
  };
}

} // namespace

TEST(ExtremaCores, ExtremaOfFiniteDataAreExact)
{
  const std::vector<int16_t> words = RandomIntegers<int16_t>(1000, 61);
  const std::vector<NamedCopy<Extremum<int16_t>>> minI16 = { SIMD_COPIES(MinI16Core) };
  const std::vector<NamedCopy<Extremum<int16_t>>> maxI16 = { SIMD_COPIES(MaxI16Core) };
  ForEachCopy<Extremum<int16_t>>(minI16, [&](Extremum<int16_t> core) {
    ExpectReduction<int16_t, int16_t>(words, Reduce(core), [&](int32_t n) { return *std::min_element(words.begin(), words.begin() + n); });
  });
  ForEachCopy<Extremum<int16_t>>(maxI16, [&](Extremum<int16_t> core) {
    ExpectReduction<int16_t, int16_t>(words, Reduce(core), [&](int32_t n) { return *std::max_element(words.begin(), words.begin() + n); });
  });

  const std::vector<float> floats = MixedFloats(1000, 62, false);
  const std::vector<NamedCopy<Extremum<float>>> minF32 = { SIMD_COPIES(MinF32Core) };
  const std::vector<NamedCopy<Extremum<float>>> maxF32 = { SIMD_COPIES(MaxF32Core) };
  ForEachCopy<Extremum<float>>(minF32, [&](Extremum<float> core) {
    ExpectReduction<float, float>(floats, Reduce(core), [&](int32_t n) { return *std::min_element(floats.begin(), floats.begin() + n); });
  });
  ForEachCopy<Extremum<float>>(maxF32, [&](Extremum<float> core) {
    ExpectReduction<float, float>(floats, Reduce(core), [&](int32_t n) { return *std::max_element(floats.begin(), floats.begin() + n); });
  });

  // The same values widened, so the double cores see exact copies of the float data.
  const std::vector<double> doubles(floats.begin(), floats.end());
  const std::vector<NamedCopy<Extremum<double>>> minF64 = { SIMD_COPIES(MinF64Core) };
  const std::vector<NamedCopy<Extremum<double>>> maxF64 = { SIMD_COPIES(MaxF64Core) };
  ForEachCopy<Extremum<double>>(minF64, [&](Extremum<double> core) {
    ExpectReduction<double, double>(doubles, Reduce(core), [&](int32_t n) { return *std::min_element(doubles.begin(), doubles.begin() + n); });
  });
  ForEachCopy<Extremum<double>>(maxF64, [&](Extremum<double> core) {
    ExpectReduction<double, double>(doubles, Reduce(core), [&](int32_t n) { return *std::max_element(doubles.begin(), doubles.begin() + n); });
  });

  const std::vector<NamedCopy<void (*)(const double *, int32_t, double *, int32_t *)>> indexed[] = {
    { SIMD_COPIES(MinIndexF64Core) }, { SIMD_COPIES(MaxIndexF64Core) } };
  for (int maximum = 0; maximum < 2; ++maximum) {
    for (const auto & copy : indexed[maximum]) {
      if (!HostRunsSlot(copy.slot))
        continue;
      // Both extremes appear twice (-2 at 1 and 3, 7 at 2 and 4); the expected indices 1 and 2
      // require the first occurrence.
      const double values[6] = { 3, -2, 7, -2, 7, 0 };
      double result;
      int32_t index;
      copy.core(values, 6, &result, &index);
      EXPECT_EQ(result, maximum ? 7.0 : -2.0) << copy.name;
      EXPECT_EQ(index, maximum ? 2 : 1) << copy.name;
    }
  }
  const std::vector<NamedCopy<Extremum<float>>> blocks = { SIMD_COPIES(MinF32BlocksCore) };
  ForEachCopy<Extremum<float>>(blocks, [&](Extremum<float> core) {
    // Sixteen aligned values, so the blocks core is checked here only on an aligned input of whole
    // blocks.
    alignas(16) float values[16];
    std::copy(floats.begin(), floats.begin() + 16, values);
    float result;
    core(values, 16, &result);
    EXPECT_EQ(result, *std::min_element(values, values + 16));
  });
}

// NaN and zeros of both signs: the element that meets the running value
// last wins, whatever the alignment of these short vectors.
TEST(ExtremaCores, LaneRuleDecidesNaNAndSignedZeros)
{
  const float nan = FloatOfBits(0x7FC00000);
  const struct
  {
    std::vector<float> values;
    float min, max;
  } cases[] = {
    { { 0.0f, -0.0f }, -0.0f, -0.0f }, { { -0.0f, 0.0f }, 0.0f, 0.0f }, { { 1.0f, nan }, nan, nan },
    { { nan, 1.0f }, 1.0f, 1.0f },
  };
  const std::vector<NamedCopy<Extremum<float>>> copies[] = { { SIMD_COPIES(MinF32Core) }, { SIMD_COPIES(MaxF32Core) } };
  for (int maximum = 0; maximum < 2; ++maximum) {
    ForEachCopy<Extremum<float>>(copies[maximum], [&](Extremum<float> core) {
      for (const auto & c : cases) {
        // The pair is placed at each listed offset so the rule must hold whichever lane or block
        // each element lands in.
        for (size_t offset : { 0, 4, 8, 12, 16, 20, 24, 28, 2 }) {
          GuardedArray<float> src(c.values.size(), offset);
          src.Assign(c.values);
          float result;
          core(src.data(), static_cast<int32_t>(c.values.size()), &result);
          // E.g. {0.0f, -0.0f} must give -0.0 for both min and max, and {nan, 1.0f} gives 1.0
          // while {1.0f, nan} gives the NaN.
          EXPECT_EQ(BitsOf(result), BitsOf(maximum ? c.max : c.min)) << c.values[0] << " at " << offset;
        }
      }
    });
  }
}

TEST(ExtremaCores, SignBitChangesAreCountedThroughTheTable)
{
  const std::vector<NamedCopy<void (*)(const float *, int32_t, int32_t *)>> copies = { SIMD_COPIES(ZeroCrossingsSignBits) };
  const std::vector<float> floats = MixedFloats(1000, 63);
  ForEachCopy<void (*)(const float *, int32_t, int32_t *)>(copies, [&](auto core) {
    ExpectReduction<float, int32_t>(floats, [&](const float * src, int32_t n) {
      // count starts at -1 so a core that never writes it fails.
      int32_t count = -1;
      core(src, n, &count);
      return count;
    }, [&](int32_t n) {
      // The reference counts sign-bit changes between neighbours, so -0.0 counts as negative and a
      // NaN by its sign bit.
      int32_t changes = 0;
      for (int32_t i = 1; i < n; ++i)
        changes += std::signbit(floats[i]) != std::signbit(floats[i - 1]);
      return changes;
    });
    // {1, -0.0, 1} has two sign-bit changes although no value is below zero; a length of 1 or a
    // negative length has no pairs and must give 0.
    const float a[3] = { 1.0f, -0.0f, 1.0f };
    const float zeros[2] = { 0.0f, 0.0f };
    int32_t count;
    core(a, 3, &count);
    EXPECT_EQ(count, 2);
    core(zeros, 2, &count);
    EXPECT_EQ(count, 0);
    core(a, 1, &count);
    EXPECT_EQ(count, 0);
    core(a, -4, &count);
    EXPECT_EQ(count, 0);
    // 65 alternating values give 64 changes over several blocks plus a one-element tail.
    GuardedArray<float> alternating(65, 4);
    for (int32_t i = 0; i < 65; ++i)
      alternating.Set(i, i % 2 ? -1.0f : 1.0f);
    core(alternating.data(), 65, &count);
    EXPECT_EQ(count, 64);
  });
}

TEST(ExtremaCores, NegativeProductsAreCountedInBlocksFromAnAlignedStart)
{
  const std::vector<NamedCopy<void (*)(const float *, int32_t *, int32_t, int32_t *)>> copies = {
    SIMD_COPIES(ZeroCrossingsProducts) };
  const std::vector<float> floats = MixedFloats(1000, 64, false);
  ForEachCopy<void (*)(const float *, int32_t *, int32_t, int32_t *)>(copies, [&](auto core) {
    for (int32_t n : TestLengths()) {
      if (n < 2)
        continue;
      // index is both input (the element to start from) and output (where counting stopped);
      // starts 0 and 4 keep the start aligned, with src itself at offset 0.
      for (int32_t start : { 0, 4 }) {
        if (n - start < 2)
          continue;
        GuardedArray<float> src(n, 0);
        src.Assign(std::vector<float>(floats.begin(), floats.begin() + n));
        int32_t index = start, count = -1;
        Checked([&] { core(src.data(), &index, n, &count); });
        int32_t expected = 0;
        // Only pairs (k, k+1) with k below the returned index are counted, and index must end at n
        // - 2 or n - 1, so up to one pair can be left unchecked.
        for (int32_t k = start; k < index; ++k)
          expected += floats[k + 1] * floats[k] < 0.0f;
        EXPECT_EQ(count, expected) << n;
        EXPECT_GE(index, n - 2) << n;
        EXPECT_LE(index, n - 1) << n;
      }
    }
    // Alternating signs make every pair negative: 19 values stop at index 18 after 18 pairs, but
    // 18 values stop at 16, leaving the pair 16-17 uncounted.
    alignas(16) float alternating[19];
    for (int i = 0; i < 19; ++i)
      alternating[i] = i % 2 ? -1.0f : 1.0f;
    int32_t index = 0, count;
    core(alternating, &index, 19, &count);
    EXPECT_EQ(index, 18);
    EXPECT_EQ(count, 18);
    index = 0;
    core(alternating, &index, 18, &count);
    EXPECT_EQ(index, 16);
    EXPECT_EQ(count, 16);
    // 1e-30 times -1e-30 falls below the smallest float and rounds to -0.0, which is not below
    // zero; the other pairs are positive.
    alignas(16) const float tiny[4] = { 1e-30f, -1e-30f, -1.0f, -1.0f };
    index = 0;
    core(tiny, &index, 4, &count);
    EXPECT_EQ(count, 0) << "the product underflows to zero";
  });
}

TEST(ExtremaCores, SignSumHalvesTheSignSteps)
{
  const std::vector<NamedCopy<float (*)(const float *, int32_t)>> copies = { SIMD_COPIES(ZeroCrossingsSignSum) };
  std::vector<float> floats = MixedFloats(1000, 65);
  // Every fifth value is zeroed so steps into and out of zero are exercised.
  for (size_t i = 0; i < floats.size(); i += 5)
    floats[i] = 0.0f;
  // Sign as -1, 0 or 1; going from positive through zero to negative adds 1 and then 1, and
  // halving turns that into one crossing.
  auto sign = [](float x) { return (x > 0) - (x < 0); };
  ForEachCopy<float (*)(const float *, int32_t)>(copies, [&](auto core) {
    // The wrapper returns 0 for n below 2 without calling the core, so the core only ever runs on
    // two or more values here.
    ExpectReduction<float, float>(floats, [&](const float * src, int32_t n) { return n < 2 ? 0.0f : core(src, n); },
      [&](int32_t n) {
        int32_t sum = 0;
        for (int32_t i = 0; i + 1 < n; ++i)
          sum += std::abs(sign(floats[i + 1]) - sign(floats[i]));
        return static_cast<float>(sum) * 0.5f;
      });
  });
}
