/*
 * Tests the float dot products, the scaled 16-bit dot product and the double sum in every CPU
 * slot. It checks the order in which pointers and lengths are refused, the rounding and saturation
 * of the scaled integer result, and how close each slot's floating-point result comes to a double
 * reference.
 */
#include "codec-engine/harness/harness.h"
#include "codec-engine/primitives/reductions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace engine_test;

TEST(ReductionPrimitives, PointersFirstThenLengthsAndNothingWritten)
{
  ForEachSlot([](int) {
    float a[2] = { 1, 2 }, f = 7;
    double d = 7;
    int16_t w[2] = { 1, 2 };
    int32_t i = 7;
    // Every row runs during initialisation. A null pointer is reported even when the length is
    // zero or, for DotProductF32ToF64, negative, and the sentinels of 7 show that no refused call
    // stored a result.
    const struct
    {
      int32_t status;
      int32_t expected;
    } calls[] = {
      { DotProductF32(nullptr, a, 2, &f), EngineNullPointer },
      { DotProductF32(a, nullptr, 2, &f), EngineNullPointer },
      { DotProductF32(a, a, 0, nullptr), EngineNullPointer },
      { DotProductF32(a, a, 0, &f), EngineBadLength },
      { DotProductF32ToF64(a, nullptr, -1, &d), EngineNullPointer },
      { DotProductF32ToF64(a, a, 2, nullptr), EngineNullPointer },
      { DotProductF32ToF64(a, a, -1, &d), EngineBadLength },
      { DotProductScaledI16(nullptr, w, 2, &i, 0), EngineNullPointer },
      { DotProductScaledI16(w, w, 0, nullptr, 0), EngineNullPointer },
      { DotProductScaledI16(w, w, 0, &i, 5), EngineBadLength },
      { SumF64(nullptr, 2, &d), EngineNullPointer },
      { SumF64(&d, 1, nullptr), EngineNullPointer },
      { SumF64(&d, 0, &d), EngineBadLength },
    };
    for (const auto & call : calls)
      EXPECT_EQ(call.status, call.expected);
    EXPECT_EQ(f, 7.0f);
    EXPECT_EQ(d, 7.0);
    EXPECT_EQ(i, 7);
  });
}

TEST(ReductionPrimitives, ScaledWordDotProductRoundsAndSaturates)
{
  // Four products of 32767 squared sum to 4294705156. That saturates at scale 0 and halves to
  // 2147352578 at scale 1, so the sum is held wider than 32 bits before scaling. A negative scale
  // shifts left (15 << 3 = 120) and saturates on overflow. Halves round to even: 3/2 gives 2, 5/2
  // gives 2, -3/2 gives -2, -16384/32768 gives 0 and -49152/32768 gives -2.
  const struct
  {
    std::vector<int16_t> a, b;
    int32_t scale;
    int32_t expected;
  } cases[] = {
    { { 32767, 32767, 32767, 32767 }, { 32767, 32767, 32767, 32767 }, 0, INT32_MAX },
    { { 32767, 32767, 32767, 32767 }, { 32767, 32767, 32767, 32767 }, 1, 2147352578 },
    { { 32767, 32767, 32767, 32767 }, { 32767, 32767, 32767, 32767 }, -1, INT32_MAX },
    { { 3 }, { 1 }, 1, 2 }, { { 5 }, { 1 }, 1, 2 }, { { -3 }, { 1 }, 1, -2 }, { { 7 }, { 1 }, 2, 2 },
    { { -32768, -32768 }, { -32768, 32767 }, 0, 32768 }, { { 3 }, { 5 }, -3, 120 },
    { { -3 }, { 5 }, -100, INT32_MIN }, { { 1 }, { 1 }, 100, 0 }, { { -1 }, { 16384 }, 15, 0 },
    { { -3 }, { 16384 }, 15, -2 }, { { -32768 }, { -32768 }, -1, INT32_MAX }, { { -32768 }, { 32767 }, -1, -2147418112 },
  };
  ForEachSlot([&](int) {
    for (const auto & c : cases) {
      int32_t out = 0;
      ASSERT_EQ(Checked([&] {
        return DotProductScaledI16(c.a.data(), c.b.data(), static_cast<int32_t>(c.a.size()), &out, c.scale);
      }), EngineOk);
      EXPECT_EQ(out, c.expected) << c.a[0] << " scale " << c.scale;
    }
  });
}

TEST(ReductionPrimitives, SumsAndDoubleDotProductsPerSlot)
{
  // Summed left to right in double, 1e16 + 1 rounds back to 1e16 and the total ends at 1, yet each
  // slot must return 2.
  const double sample[4] = { 1e16, 1, -1e16, 1 };
  std::vector<float> a(30), b(30);
  for (size_t i = 0; i < a.size(); ++i) {
    a[i] = 1.0f / static_cast<float>(i + 1);
    b[i] = static_cast<float>(i % 7) - 3.0f;
  }
  double exact = 0.0;
  for (size_t i = 0; i < a.size(); ++i)
    exact += double(a[i]) * b[i];
  ForEachSlot([&](int slot) {
    double sum = 0;
    ASSERT_EQ(Checked([&] { return SumF64(sample, 4, &sum); }), EngineOk);
    EXPECT_EQ(sum, 2.0);
    // A single element sums to itself.
    ASSERT_EQ(SumF64(sample + 1, 1, &sum), EngineOk);
    EXPECT_EQ(sum, 1.0);
    double wide = 0;
    ASSERT_EQ(Checked([&] { return DotProductF32ToF64(a.data(), b.data(), 30, &wide); }), EngineOk);
    EXPECT_NEAR(wide, exact, 1e-14);
    float narrow = 0;
    ASSERT_EQ(Checked([&] { return DotProductF32(a.data(), b.data(), 30, &narrow); }), EngineOk);
    // Slot 0 must come within half a unit of the double reference; the other slots are allowed
    // eight units.
    EXPECT_LE(UlpsFromReference(narrow, exact), slot == 0 ? 0.5 : 8.0);
  });
}
