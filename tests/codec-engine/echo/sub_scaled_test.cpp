// The scaled complex 32-bit subtraction: the stated values of every case of
// the scale in every slot, and every copy equal to the exact rule by fuzz.
#include "codec-engine/echo/sub_scaled/sub_scaled.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace engine_test;

// The result is b - a divided by 2^scale, rounded ties to even and saturated: big - low = 2^32 - 1
// halves to 2^31 - 0.5, which rounds to 2^31 and saturates to big. At scale 32, big gives just
// under one half, so 0, while big + 2 = 2^31 + 1 passes one half and gives 1; scales above 32 give
// 0.
TEST(EcSubScaled, CasesOfTheScale)
{
  const int32_t big = INT32_MAX, low = INT32_MIN;
  // src1, src2, scale, expected.
  const struct
  {
    int32_t a, b, scale, expected;
  } cases[] = {
    { -1, big, 0, big }, { 1, low, 0, low }, { 5, 3, 0, -2 },
    { 0, 1, 1, 0 }, { 0, 3, 1, 2 }, { 0, -1, 1, 0 }, { 0, -3, 1, -2 }, { low, big, 1, big }, { big, low, 1, low },
    { 0, 2, 2, 0 }, { 0, 6, 2, 2 }, { 0, 10, 2, 2 }, { 0, -2, 2, 0 }, { 0, -6, 2, -2 }, { 0, -10, 2, -2 },
    { 0, big, 32, 0 }, { -1, big, 32, 0 }, { -2, big, 32, 1 }, { low + 1, big, 32, 1 }, { big, low + 1, 32, -1 },
    { 7, 1000, 33, 0 }, { 7, 1000, big, 0 },
    { 0, 1 << 30, -1, big }, { 0, -(1 << 30), -1, low },
    { 0, 1, -30, 1 << 30 }, { 0, 2, -30, big }, { 0, -2, -30, low }, { 0, -3, -30, low },
    { 0, 1, -31, big }, { 0, -1, -31, low }, { 5, 5, low, 0 },
  };
  ForEachSlot([&](int) {
    for (const auto & c : cases)
      for (int32_t n : { 1, 9 }) {
        // The case at every position of a vector long enough for the blocks.
        std::vector<int32_t> a(size_t(2 * n), c.a), b(size_t(2 * n), c.b), d(size_t(2 * n), 77);
        ASSERT_EQ(Checked([&] { return SubScaledComplexI32(a.data(), b.data(), d.data(), n, c.scale); }), EngineOk);
        for (int32_t value : d)
          EXPECT_EQ(value, c.expected) << c.a << " " << c.b << " scale " << c.scale;
      }
    int32_t x[2] = { 1, 2 };
    // Here a zero length is refused before the null pointers are looked at.
    EXPECT_EQ(SubScaledComplexI32(nullptr, nullptr, nullptr, 0, 0), EngineBadLength);
    EXPECT_EQ(SubScaledComplexI32(x, x, nullptr, 1, 0), EngineNullPointer);
    // 2^30 complex values are 2^31 int32_t elements, past the int32_t range; the call refuses it
    // as a bad length.
    EXPECT_EQ(SubScaledComplexI32(x, x, x, 1 << 30, 0), EngineBadLength);
    EXPECT_EQ(x[0], 1);
  });
}

TEST(EcSubScaled, EveryCopyFollowsTheExactRule)
{
  std::mt19937 rng(47);
  for (int round = 0; round < 300; ++round) {
    const int32_t n = 1 + int32_t(rng() % 20), offset = int32_t(rng() % 4);
    const int32_t scale = int32_t(rng() % 70) - 34;
    std::vector<int32_t> a(size_t(2 * n + 4)), b(a.size());
    for (size_t i = 0; i < a.size(); ++i) {
      const uint32_t pick = rng() % 6;
      a[i] = pick == 0 ? INT32_MIN : pick == 1 ? INT32_MAX : int32_t(rng());
      // One b in four lies within 4 of its a, so small differences reach the halves of the
      // rounding.
      b[i] = rng() % 4 == 0 ? a[i] + int32_t(rng() % 9) - 4 : int32_t(rng());
    }
    std::vector<int32_t> expected(size_t(2 * n));
    for (int32_t i = 0; i < 2 * n; ++i)
      expected[size_t(i)] = SubScaledExact(a[size_t(offset + i)], b[size_t(i)], scale > 32 ? 32 : scale);
    if (scale > 32)
      std::fill(expected.begin(), expected.end(), 0);
    ForEachSlot([&](int) {
      std::vector<int32_t> d(a.size());
      // b is read from offset 0 while a and d use offset, so the sources differ in alignment.
      ASSERT_EQ(SubScaledComplexI32(a.data() + offset, b.data(), d.data() + offset, n, scale), EngineOk);
      EXPECT_EQ(std::vector<int32_t>(d.begin() + offset, d.begin() + offset + 2 * n), expected) << scale;
      // In place over either source.
      std::vector<int32_t> inPlace(b.begin(), b.begin() + 2 * n);
      // The destination is the b source itself.
      ASSERT_EQ(SubScaledComplexI32(a.data() + offset, inPlace.data(), inPlace.data(), n, scale), EngineOk);
      EXPECT_EQ(inPlace, expected) << scale;
    });
  }
}
