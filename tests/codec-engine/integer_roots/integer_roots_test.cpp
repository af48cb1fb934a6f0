// Square roots of integer vectors into 16-bit results.
#include "codec-engine/integer_roots/integer_roots.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace engine_test;

namespace {

// sqrt(max(x, 0)) 2^-sf rounded to nearest, ties to even, saturated: for
// 32-bit sources double precision decides every case.
int16_t RootReference(int32_t x, int32_t sf)
{
  // ldexp by -sf divides by 2^sf, or multiplies for negative sf, and nearbyint rounds in the
  // default nearest-even mode; negative sources are clamped to 0 first.
  const double v = std::nearbyint(std::ldexp(std::sqrt(x < 0 ? 0.0 : double(x)), -sf));
  // The value is never negative, so only the top needs saturating.
  return int16_t(v > 32767 ? 32767 : v);
}

} // namespace

TEST(IntegerRoots, WideIntegersIntoSixteenBits)
{
  // Worked ties: 9 at sf 1 is 3/2 = 1.5 and gives 2, 25 at sf 1 is 5/2 = 2.5 and gives 2, and 2^30
  // at sf 16 is 32768/65536 = 0.5 and gives 0, while one more makes the root just above 0.5 and
  // gives 1.
  const struct
  {
      int64_t x;
      int32_t sf;
      int16_t expected;
  } cases32[] = {
      { 0, 0, 0 }, { 1, 0, 1 }, { 2, 0, 1 }, { 2147483647, 0, 32767 }, { -1, 0, 0 }, { 32767 * 32767, 0, 32767 },
      { 1 << 30, 0, 32767 }, { 9, 1, 2 }, { 25, 1, 2 }, { 1 << 30, 16, 0 }, { (1 << 30) + 1, 16, 1 },
      { 2147483647, 17, 0 }, { 268435455, -1, 32767 }, { 1, -16, 32767 }, { 0, -16, 0 },
  };
  for (const auto & c : cases32) {
    const int32_t x = int32_t(c.x);
    // Preset to -1 so an element that was never written shows up.
    int16_t out = -1;
    // The status is nonzero exactly when the source is negative.
    EXPECT_EQ(SqrtI32ToI16ScaleCore_Sse2(&x, &out, 1, c.sf) != 0, x < 0);
    EXPECT_EQ(out, c.expected) << c.x << " sf " << c.sf;
  }
  // tie is (2^20 + 512)^2, whose root divided by 2^10 is 1024.5 and rounds to even 1024; big's
  // root 2^20 divided by 2^10 gives exactly 1024.
  const int64_t big = int64_t(1) << 40, tie = (int64_t(1 << 20) + 512) * (int64_t(1 << 20) + 512);
  const struct
  {
      int64_t x;
      int32_t sf;
      int16_t expected;
  } cases64[] = {
      { big, 0, 32767 }, { -big, 0, 0 }, { 5, 0, 2 }, { big, 10, 1024 }, { tie, 10, 1024 },
      { int64_t(1) << 62, 32, 0 }, { (int64_t(1) << 62) + 1, 32, 1 }, { INT64_MAX, 33, 0 },
      { int64_t(1) << 31, -4, 32767 }, { 100, -4, 160 }, { INT64_MAX, 0, 32767 },
  };
  for (const auto & c : cases64) {
    int16_t out = -1;
    EXPECT_EQ(SqrtI64ToI16ScaleCore_Avx(&c.x, &out, 1, c.sf) != 0, c.x < 0);
    EXPECT_EQ(out, c.expected) << c.x << " sf " << c.sf;
  }
  // The negative element reported wherever it stands.
  for (int at = 0; at < 9; ++at) {
    std::vector<int64_t> x(9, 5);
    x[size_t(at)] = -big;
    int16_t out[9];
    // Nine elements, so the negative one is tried in each position from 0 to 8, and its result
    // must still be 0.
    EXPECT_NE(SqrtI64ToI16ScaleCore_Sse3(x.data(), out, 9, 0), 0);
    EXPECT_EQ(out[at], 0);
  }

  // Random sources at every scale and alignment; 64-bit sources below 2^31
  // give what the 32-bit ones give.
  std::mt19937 generator(4);
  // The range reaches down to -100000, so some sources are negative.
  std::uniform_int_distribution<int32_t> value(-100000, 2147483647);
  std::vector<int32_t> x(17);
  for (int32_t & v : x)
    v = generator() % 3 == 0 ? value(generator) % 5000 : value(generator);
  std::vector<int64_t> x64(x.begin(), x.end());
  // sf from -17 to 17 reaches both saturated results and results that round to zero.
  for (int32_t sf = -17; sf <= 17; ++sf) {
    std::vector<int16_t> expected(x.size());
    for (size_t i = 0; i < x.size(); ++i)
      expected[i] = RootReference(x[i], sf);
    for (size_t offset : VectorOffsets(sizeof(int16_t))) {
      for (int32_t n = 1; n <= 17; n += 4) {
        // One guarded destination serves both widths; the 64-bit call overwrites all n results
        // from the 32-bit call before the second check.
        GuardedArray<int16_t> dst(size_t(n), offset);
        SqrtI32ToI16ScaleCore_Ssse3(x.data(), dst.data(), n, sf);
        EXPECT_TRUE(SameBytes(dst.data(), expected.data(), 2 * size_t(n))) << "sf " << sf << " n " << n;
        SqrtI64ToI16ScaleCore_Sse41(x64.data(), dst.data(), n, sf);
        EXPECT_TRUE(SameBytes(dst.data(), expected.data(), 2 * size_t(n))) << "64-bit, sf " << sf;
        EXPECT_TRUE(dst.CanariesIntact());
      }
    }
  }
}

TEST(IntegerRoots, ComplexSixteenBitRoots)
{
  // Seven interleaved (re, im) pairs; for example (0, 2) has the root (1, 1), (3, -4) has (2, -1),
  // and (-32768, 0) has (0, 181), since 181 is the rounded root of 32768.
  const int16_t values[14] = { 4, 0, -4, 0, 0, 2, 3, -4, 0, 0, -32768, 0, -32768, -32768 };
  const int16_t roots[14] = { 2, 0, 0, 2, 1, 1, 2, -1, 0, 0, 0, 181, 82, -199 };
  int16_t out[14];
  for (auto core : { SqrtComplexI16Core_Sse2, SqrtComplexI16Core_Sse3, SqrtComplexI16Core_Avx }) {
    core(values, out, 7);
    EXPECT_TRUE(SameBytes(out, roots, sizeof out));
  }
  // At sf 0 both scaled forms must match the unscaled roots exactly.
  for (auto core : { SqrtComplexI16ScaleCore_Sse2, SqrtComplexI16ScaleQuotientCore_Sse2 }) {
    core(values, out, 7, 0);
    EXPECT_TRUE(SameBytes(out, roots, sizeof out));
    const int16_t eight[2] = { 0, 8 }, four[2] = { 4, 0 };
    // (0, 8) has the root (2, 2), halved by sf 1 to (1, 1).
    core(eight, out, 1, 1);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 1);
    core(four, out, 1, -1);
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(out[1], 0);
    const int16_t extremes[6] = { 1, 0, -1, 0, 0, -2 }, saturated[6] = { 32767, 0, 0, 32767, 32767, -32768 };
    // sf -31 multiplies by 2^31, so every nonzero part saturates: (-1, 0) has the root (0, 1) and
    // gives (0, 32767), and (0, -2) has the root (1, -1) and gives (32767, -32768).
    core(extremes, out, 3, -31);
    EXPECT_TRUE(SameBytes(out, saturated, sizeof saturated));
  }

  // In place and at every alignment: exactly n values written, the copies
  // agree, and the three forms stay within one unit of each other.
  std::mt19937 generator(8);
  std::uniform_int_distribution<int> part(-32768, 32767);
  std::vector<int16_t> z(18);
  for (int16_t & v : z)
    v = int16_t(part(generator));
  std::vector<int16_t> reference(z.size()), scaled(z.size()), quotient(z.size());
  // Nine complex values are computed out of place once; the in-place runs below compare against
  // prefixes of these results.
  SqrtComplexI16Core_Sse2(z.data(), reference.data(), 9);
  SqrtComplexI16ScaleCore_Sse2(z.data(), scaled.data(), 9, 0);
  SqrtComplexI16ScaleQuotientCore_Sse2(z.data(), quotient.data(), 9, 0);
  for (size_t i = 0; i < z.size(); ++i) {
    EXPECT_LE(std::abs(reference[i] - scaled[i]), 1) << i;
    EXPECT_LE(std::abs(quotient[i] - scaled[i]), 1) << i;
  }
  for (size_t offset : VectorOffsets(sizeof(int16_t))) {
    for (int32_t n = 1; n <= 9; ++n) {
      GuardedArray<int16_t> buffer(2 * size_t(n), offset);
      buffer.Assign(std::vector<int16_t>(z.begin(), z.begin() + 2 * n));
      // Source and destination are the same buffer, and 4n bytes are n complex results.
      SqrtComplexI16Core_Ssse3(buffer.data(), buffer.data(), n);
      EXPECT_TRUE(SameBytes(buffer.data(), reference.data(), 4 * size_t(n))) << n << " at " << offset;
      // Refilled because the previous call overwrote the sources in place.
      buffer.Assign(std::vector<int16_t>(z.begin(), z.begin() + 2 * n));
      SqrtComplexI16ScaleCore_Sse2(buffer.data(), buffer.data(), n, 0);
      EXPECT_TRUE(SameBytes(buffer.data(), scaled.data(), 4 * size_t(n)));
      EXPECT_TRUE(buffer.CanariesIntact());
    }
  }
}
