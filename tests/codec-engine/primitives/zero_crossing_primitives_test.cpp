/*
 * Tests ZeroCrossingsF32 with its three counting methods, along with the 16-bit and float minimum
 * and maximum, in every CPU slot. It checks the order of the status checks and that lengths below
 * two measure 0. It also checks the counts on small vectors and on a sampled sine, and one input
 * where slot 0 and the other slots differ.
 */
#include "codec-engine/harness/harness.h"
#include "codec-engine/primitives/reductions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace engine_test;

TEST(ZeroCrossingPrimitives, ChecksInOrderAndShortVectorsMeasureZero)
{
  ForEachSlot([](int) {
    const float x[2] = { 1, -1 };
    float result = 7.0f;
    // The order is null pointers, then a zero length, then the method code. Method codes 3 and -1
    // are refused even with a negative length.
    EXPECT_EQ(ZeroCrossingsF32(nullptr, 2, &result, 0), EngineNullPointer);
    EXPECT_EQ(ZeroCrossingsF32(x, 0, nullptr, 3), EngineNullPointer);
    EXPECT_EQ(ZeroCrossingsF32(x, 0, &result, 3), EngineBadLength);
    EXPECT_EQ(ZeroCrossingsF32(x, -5, &result, 3), EngineBadCode);
    EXPECT_EQ(ZeroCrossingsF32(x, 2, &result, -1), EngineBadCode);
    EXPECT_EQ(result, 7.0f);
    for (int32_t method = 0; method <= 2; ++method) {
      result = 7.0f;
      // With a valid method, a negative length is accepted and, like a length of 1, measures 0.
      EXPECT_EQ(ZeroCrossingsF32(x, -5, &result, method), EngineOk);
      EXPECT_EQ(result, 0.0f);
      result = 7.0f;
      EXPECT_EQ(ZeroCrossingsF32(x, 1, &result, method), EngineOk);
      EXPECT_EQ(result, 0.0f);
    }
    // A negative length never reaches a core that would read x[0].
    PageEdgeBytes empty(4, PageEdge::After);
    const float * pastEnd = reinterpret_cast<const float *>(empty.data() + 4);
    EXPECT_EQ(ZeroCrossingsF32(pastEnd, -1, &result, 1), EngineOk);
  });
}

TEST(ZeroCrossingPrimitives, ThreeMeasures)
{
  // In these cases the methods disagree only where a zero appears: for methods 0, 1 and 2, { 1, 0,
  // -1 } counts 0, 1 and 1, and { 1, -0.0f, 1 } counts 0, 2 and 1.
  const struct
  {
    std::vector<float> x;
    float measures[3];
  } cases[] = {
    { { 1, -1, 1, -1 }, { 3, 3, 3 } }, { { 1, 0, -1 }, { 0, 1, 1 } }, { { 1, -0.0f, 1 }, { 0, 2, 1 } },
    { { 2, 3 }, { 0, 0, 0 } },
  };
  // A 1000 Hz sine sampled at 8000 Hz over 81 samples spans ten periods. The 0.1 offset keeps
  // every sample off zero, so all three methods count 20.
  std::vector<float> sine(81);
  for (int i = 0; i < 81; ++i)
    sine[i] = static_cast<float>(std::sin(2 * 3.14159265358979323846 * 1000 * i / 8000 + 0.1));
  ForEachSlot([&](int slot) {
    for (const auto & c : cases) {
      for (int32_t method = 0; method <= 2; ++method) {
        for (size_t offset : { 0, 4, 12, 2 }) {
          GuardedArray<float> x(c.x.size(), offset);
          x.Assign(c.x);
          float result = -1;
          ASSERT_EQ(Checked([&] { return ZeroCrossingsF32(x.data(), c.x.size(), &result, method); }), EngineOk);
          EXPECT_EQ(result, c.measures[method]) << c.x[0] << ", " << c.x[1] << " method " << method;
        }
      }
    }
    for (size_t offset : { 0, 4, 8, 12, 2 }) {
      GuardedArray<float> x(81, offset);
      x.Assign(sine);
      float result = -1;
      ASSERT_EQ(ZeroCrossingsF32(x.data(), 81, &result, 0), EngineOk);
      EXPECT_EQ(result, 20.0f) << offset;
      ASSERT_EQ(ZeroCrossingsF32(x.data(), 81, &result, 1), EngineOk);
      EXPECT_EQ(result, 20.0f) << offset;
      ASSERT_EQ(ZeroCrossingsF32(x.data(), 81, &result, 2), EngineOk);
      EXPECT_EQ(result, 20.0f) << offset;
    }
    // A product below the single-precision range counts only in double.
    const float tiny[2] = { 1e-30f, -1e-30f };
    float result;
    ASSERT_EQ(ZeroCrossingsF32(tiny, 2, &result, 0), EngineOk);
    // 1e-30f times -1e-30f underflows to zero in float, so slot 0 counts this crossing and the
    // other slots do not.
    EXPECT_EQ(result, slot == 0 ? 1.0f : 0.0f);
  });
}

TEST(ExtremumPrimitives, MinimaAndMaxima)
{
  ForEachSlot([](int) {
    const float f[5] = { 3, -2, 7, -2.5f, 0 };
    float min = 0;
    ASSERT_EQ(Checked([&] { return MinF32(f, 5, &min); }), EngineOk);
    EXPECT_EQ(min, -2.5f);
    ASSERT_EQ(MinF32(f + 2, 1, &min), EngineOk);
    EXPECT_EQ(min, 7.0f);
    const int16_t w[9] = { 5, -32768, 7, 1, 2, 3, 32767, 0, -1 };
    for (int32_t n : { 1, 3, 9 }) {
      int16_t low = 0, high = 0;
      ASSERT_EQ(Checked([&] { return MinI16(w, n, &low); }), EngineOk);
      ASSERT_EQ(Checked([&] { return MaxI16(w, n, &high); }), EngineOk);
      // Worked: for n = 1 both extrema are 5; for n = 3 they are -32768 and 7; for n = 9 they are
      // -32768 and 32767.
      EXPECT_EQ(low, n == 1 ? 5 : -32768);
      EXPECT_EQ(high, n == 9 ? 32767 : 7 - 2 * (n == 1));
    }
    int16_t untouched = 9;
    EXPECT_EQ(MinI16(nullptr, 3, &untouched), EngineNullPointer);
    EXPECT_EQ(MaxI16(w, 3, nullptr), EngineNullPointer);
    EXPECT_EQ(MaxI16(w, 0, &untouched), EngineBadLength);
    EXPECT_EQ(MinF32(f, -1, &min), EngineBadLength);
    // Pointers are checked before the length, and the refused calls leave the output at 9.
    EXPECT_EQ(untouched, 9);
  });
}
