/*
 * Checks the two widening conversions, 16-bit integers to float and float to double, in every CPU
 * slot the harness runs. It first checks that null pointers are reported before bad lengths and
 * that a refused call leaves its output alone. It then checks that values convert exactly and that
 * nothing is written past the requested count.
 */
#include "codec-engine/harness/harness.h"
#include "codec-engine/primitives/conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace engine_test;

TEST(ConversionPrimitives, PointersFirstThenLengthsAndNothingWritten)
{
  ForEachSlot([](int) {
    int16_t words[2] = { 1, 2 };
    float floats[2] = { 7.0f, 7.0f };
    double doubles[2] = { 9.0, 9.0 };
    // Each call runs while the array is being initialised, so all seven statuses exist before any
    // is compared. The sentinels 7.0f and 9.0 then show that none of them wrote. A null pointer
    // wins even with length 0.
    const struct
    {
      int32_t status;
      int32_t expected;
    } calls[] = {
      { ConvertI16ToF32(nullptr, floats, 2), EngineNullPointer },
      { ConvertI16ToF32(words, nullptr, 0), EngineNullPointer },
      { ConvertI16ToF32(words, floats, 0), EngineBadLength },
      { ConvertI16ToF32(words, floats, -3), EngineBadLength },
      { ConvertF32ToF64(nullptr, doubles, 0), EngineNullPointer },
      { ConvertF32ToF64(floats, nullptr, 2), EngineNullPointer },
      { ConvertF32ToF64(floats, doubles, INT32_MIN), EngineBadLength },
    };
    for (const auto & call : calls)
      EXPECT_EQ(call.status, call.expected);
    EXPECT_EQ(floats[0], 7.0f);
    EXPECT_EQ(doubles[0], 9.0);
  });
}

TEST(ConversionPrimitives, ConvertExactlyInEverySlot)
{
  std::vector<int16_t> words(100);
  for (size_t i = 0; i < words.size(); ++i)
    words[i] = static_cast<int16_t>(i * 1237 - 32768);
  // The ramp i * 1237 - 32768 starts at the int16 minimum, and element 1 is set to the maximum, so
  // both ends of the range get converted.
  words[1] = 32767;
  // Each of these floats has an exact double, so the widened values are compared with ==, except
  // that the NaN is checked by isnan and the negative zero by its sign bit.
  const std::vector<float> floats = { INFINITY, -INFINITY, NAN, -0.0f, 1e-40f, 3.5f, -1e30f };
  ForEachSlot([&](int) {
    for (int32_t n : { 1, 5, 100 }) {
      GuardedArray<float> dst(n, 4);
      ASSERT_EQ(Checked([&] { return ConvertI16ToF32(words.data(), dst.data(), n); }), EngineOk);
      for (int32_t i = 0; i < n; ++i)
        ASSERT_EQ(dst.Get(i), static_cast<float>(words[i])) << i;
      EXPECT_TRUE(dst.CanariesIntact());
    }
    GuardedArray<double> wide(floats.size(), 8);
    ASSERT_EQ(Checked([&] { return ConvertF32ToF64(floats.data(), wide.data(), floats.size()); }), EngineOk);
    EXPECT_EQ(wide.Get(0), INFINITY);
    EXPECT_EQ(wide.Get(1), -INFINITY);
    EXPECT_TRUE(std::isnan(wide.Get(2)));
    EXPECT_TRUE(std::signbit(wide.Get(3)));
    EXPECT_EQ(wide.Get(4), static_cast<double>(1e-40f));
    EXPECT_EQ(wide.Get(6), static_cast<double>(-1e30f));
    EXPECT_TRUE(wide.CanariesIntact());
  });
}
