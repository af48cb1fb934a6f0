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
  const double v = std::nearbyint(std::ldexp(std::sqrt(x < 0 ? 0.0 : double(x)), -sf));
  return int16_t(v > 32767 ? 32767 : v);
}

} // namespace

TEST(IntegerRoots, WideIntegersIntoSixteenBits)
{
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
    int16_t out = -1;
    EXPECT_EQ(SqrtI32ToI16ScaleCore_Sse2(&x, &out, 1, c.sf) != 0, x < 0);
    EXPECT_EQ(out, c.expected) << c.x << " sf " << c.sf;
  }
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
    EXPECT_NE(SqrtI64ToI16ScaleCore_Sse3(x.data(), out, 9, 0), 0);
    EXPECT_EQ(out[at], 0);
  }

  // Random sources at every scale and alignment; 64-bit sources below 2^31
  // give what the 32-bit ones give.
  std::mt19937 generator(4);
  std::uniform_int_distribution<int32_t> value(-100000, 2147483647);
  std::vector<int32_t> x(17);
  for (int32_t & v : x)
    v = generator() % 3 == 0 ? value(generator) % 5000 : value(generator);
  std::vector<int64_t> x64(x.begin(), x.end());
  for (int32_t sf = -17; sf <= 17; ++sf) {
    std::vector<int16_t> expected(x.size());
    for (size_t i = 0; i < x.size(); ++i)
      expected[i] = RootReference(x[i], sf);
    for (size_t offset : VectorOffsets(sizeof(int16_t))) {
      for (int32_t n = 1; n <= 17; n += 4) {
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
