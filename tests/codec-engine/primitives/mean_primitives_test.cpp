// The mean of floats in every slot.
#include "codec-engine/harness/harness.h"
#include "codec-engine/primitives/mean.h"

#include <gtest/gtest.h>

#include <math.h>

#include <vector>

using namespace engine_test;

// Every hint must give the same mean. The small cases are exact, a single negative zero must come
// out as positive zero, and opposite infinities or a NaN give NaN.
TEST(MeanF32, ValuesHintsAndStatuses)
{
  ForEachSlot([](int slot) {
    const float four[] = { 1, 2, 3, 4 };
    for (int32_t hint : { 0, 1, 7 }) {
      float mean = 0;
      ASSERT_EQ(Checked([&] { return MeanF32(four, 4, &mean, hint); }), EngineOk);
      EXPECT_EQ(mean, 2.5f);
    }
    const float single[] = { -3.25f }, negativeZero[] = { -0.0f };
    float mean = 0;
    ASSERT_EQ(MeanF32(single, 1, &mean, 0), EngineOk);
    EXPECT_EQ(mean, -3.25f);
    ASSERT_EQ(MeanF32(negativeZero, 1, &mean, 1), EngineOk);
    EXPECT_EQ(mean, 0.0f);
    EXPECT_FALSE(signbit(mean));
    const float infinities[] = { INFINITY, 1, -INFINITY }, withNan[] = { 1, NAN, 2 };
    ASSERT_EQ(MeanF32(infinities, 3, &mean, 0), EngineOk);
    EXPECT_TRUE(isnan(mean));
    ASSERT_EQ(MeanF32(withNan, 3, &mean, 1), EngineOk);
    EXPECT_TRUE(isnan(mean));
    // Long vectors: within float rounding of the double mean whatever the hint.
    std::vector<float> values(1003);
    // The reference sums the same floats in double. The 1e-5 absolute tolerance covers float
    // rounding for inputs no larger than 100 in magnitude.
    double sum = 0;
    for (size_t i = 0; i < values.size(); ++i) {
      values[i] = float(sin(double(i))) * 100.0f;
      sum += values[i];
    }
    for (int32_t hint : { 0, 1 }) {
      ASSERT_EQ(MeanF32(values.data(), 1003, &mean, hint), EngineOk);
      EXPECT_NEAR(mean, sum / 1003, 1e-5) << "slot " << slot;
    }
    // Pointers are checked before the length, even when the length is zero, and the sentinel 5
    // shows that no refused call stored a mean.
    mean = 5;
    EXPECT_EQ(MeanF32(nullptr, 0, &mean, 0), EngineNullPointer);
    EXPECT_EQ(MeanF32(four, 0, nullptr, 0), EngineNullPointer);
    EXPECT_EQ(MeanF32(four, 0, &mean, 0), EngineBadLength);
    EXPECT_EQ(mean, 5);
  });
}
