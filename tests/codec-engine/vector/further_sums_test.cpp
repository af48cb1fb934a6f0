// The further summation cores of slots 1 to 5: exact 16-bit sums and their
// scaling to 32 bits, complex float and double sums against double sums at
// every alignment, the copies alike.
#include "codec-engine/harness/harness.h"
#include "codec-engine/vector/reductions/sums.h"

#include <gtest/gtest.h>

#include <math.h>

#include <vector>

using namespace engine_test;

TEST(FurtherSums, SixteenBitSumsAreExact)
{
  std::vector<int16_t> low(65537, -32768);
  // 65536 times -32768 is exactly -2^31, the lowest int32.
  EXPECT_EQ(SumI16ToF64Core_Sse2(low.data(), 65536), -2147483648.0);
  // 65537 elements sum to -2147516416, below the int32 range, so the core must not hold its total
  // in a 32-bit integer.
  EXPECT_EQ(SumI16ToF64Core_Avx(low.data(), 65537), -2147516416.0);
  std::vector<int16_t> values(200003);
  double re = 0, im = 0, all = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    // (i * 7919 mod 65536) - 32768, wrapped through unsigned, lands in the int16 range. Totals
    // stay below 200003 * 32768, far under 2^53, so the double sums are exact in any order and
    // EXPECT_EQ is fair.
    values[i] = int16_t((i * 7919u) % 65536u - 32768u);
    all += values[i];
  }
  // The loop pairs values 0 to 200001 into 100001 complex numbers and leaves the last value out,
  // matching the length given at the next call.
  for (size_t i = 0; i + 1 < values.size(); i += 2) {
    re += values[i];
    im += values[i + 1];
  }
  double sums[2];
  SumCplxI16ToF64Core_Sse3(values.data(), 100001, sums);
  EXPECT_EQ(sums[0], re);
  EXPECT_EQ(sums[1], im);
  EXPECT_EQ(SumI16ToF64Core_Sse41(values.data(), 200003), all);
  // From an odd 16-bit position the pairing shifts by one value.
  SumCplxI16ToF64Core_Ssse3(values.data() + 1, 100000, sums);
  // From index 1, the 100000 pairs take the odd values 1 to 199999 as real parts and the even
  // values 2 to 200000 as imaginary parts.
  EXPECT_EQ(sums[0], im - values[200001]);
  EXPECT_EQ(sums[1], re - values[0]);
}

TEST(FurtherSums, ScalingRoundsToEvenAndSaturates)
{
  struct
  {
    double sum;
    int32_t scale, expected;
  } cases[] = {
    { 5, 1, 2 }, { 7, 1, 4 }, { 3e9, 0, 2147483647 }, { -3e9, 0, INT32_MIN }, { 2e9, -1, 2147483647 },
    { -6, 2, -2 }, { -10, 2, -2 }, { 3, -3, 24 }, { 0.5, 0, 0 }, { 1.5, 0, 2 },
  };
  for (const auto & c : cases) {
    EXPECT_EQ(ScaleSumToI32_Sse2(c.sum, c.scale), c.expected) << c.sum << " " << c.scale;
    int32_t pair[2];
    // Only pair[0], from the first sum, is compared.
    ScaleCplxSumToI32_Avx(c.sum, -c.sum, pair, c.scale);
    EXPECT_EQ(pair[0], c.expected);
  }
}

TEST(FurtherSums, ComplexFloatAndDoubleSums)
{
  for (int32_t len : { 1, 2, 3, 4, 5, 9, 40, 16385, 20000 })
    for (size_t offset : { size_t(0), size_t(4), size_t(8), size_t(12) }) {
      SCOPED_TRACE(testing::Message() << len << " at " << offset);
      GuardedArray<float> floats(2 * size_t(len), offset);
      GuardedArray<double> doubles(2 * size_t(len), offset);
      double re = 0, im = 0;
      for (int32_t k = 0; k < 2 * len; ++k) {
        const double value = sin(0.37 * k) * 1000.0;
        floats.Set(size_t(k), float(value));
        doubles.Set(size_t(k), value);
        (k % 2 ? im : re) += double(float(value));
      }
      double single[2], twice[2], wide[2];
      SumCplxF32ToF64Core_Sse2(floats.data(), len, single);
      SumCplxF32ToF64Core_Avx(floats.data(), len, twice);
      // The two float copies must agree bit for bit, while the double reference is met only within
      // 1e-4 per element.
      EXPECT_EQ(single[0], twice[0]);
      EXPECT_EQ(single[1], twice[1]);
      EXPECT_NEAR(single[0], re, 1e-4 * len);
      EXPECT_NEAR(single[1], im, 1e-4 * len);
      SumCplxF64Core_Sse3(doubles.data(), len, wide);
      double exactRe = 0, exactIm = 0;
      for (int32_t k = 0; k < len; ++k) {
        exactRe += doubles.Get(size_t(2 * k));
        exactIm += doubles.Get(size_t(2 * k + 1));
      }
      EXPECT_NEAR(wide[0], exactRe, 1e-9 * len);
      EXPECT_NEAR(wide[1], exactIm, 1e-9 * len);
      // A single complex element has no addition that can round, so it must come back unchanged.
      if (len == 1) {
        EXPECT_EQ(wide[0], doubles.Get(0));
        EXPECT_EQ(wide[1], doubles.Get(1));
      }
    }
}
