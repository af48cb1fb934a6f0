/*
 * Checks the arithmetic primitives in every slot. A null pointer is reported before a bad length,
 * and a refused call writes nothing. Float results must be the same bits in each slot, and
 * constants of one and zero, 16-bit saturation and every scale of MulConstScaledI16 must give the
 * tabled values.
 */
#include "codec-engine/harness/harness.h"
#include "codec-engine/primitives/arithmetic.h"

#include <gtest/gtest.h>

#include <string.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace engine_test;

namespace {

// One call on two sources and a destination (the primitive uses those it
// takes), answering its status.
struct StatusCase
{
  const char * primitive;
  int pointers;   // how many of a, b, d the primitive takes
  // Each lambda ignores the pointers its primitive does not take, so only the first `pointers` of
  // a, b and d are ever nulled.
  std::function<int32_t(float * a, float * b, float * d, int32_t len)> call;
};

// Lets the float buffers serve the 16-bit primitives; four floats hold eight words.
int16_t * Words(float * p)
{
  return reinterpret_cast<int16_t *>(p);
}

// MulConstScaledI16 reads a as source and writes b, with scale 40; the zero constants pick the
// primitives' clearing cases.
const StatusCase statusCases[] = {
  { "AddInPlaceF32", 2, [](float * a, float * b, float *, int32_t n) { return AddInPlaceF32(a, b, n); } },
  { "SubF32", 3, [](float * a, float * b, float * d, int32_t n) { return SubF32(a, b, d, n); } },
  { "SubInPlaceF32", 2, [](float * a, float * b, float *, int32_t n) { return SubInPlaceF32(a, b, n); } },
  { "MulF32", 3, [](float * a, float * b, float * d, int32_t n) { return MulF32(a, b, d, n); } },
  { "MulInPlaceF32", 2, [](float * a, float * b, float *, int32_t n) { return MulInPlaceF32(a, b, n); } },
  { "MulConstInPlaceF32", 1, [](float * a, float *, float *, int32_t n) { return MulConstInPlaceF32(0.0f, a, n); } },
  { "AbsF32", 2, [](float * a, float * b, float *, int32_t n) { return AbsF32(a, b, n); } },
  { "AddInPlaceI16", 2, [](float * a, float * b, float *, int32_t n) { return AddInPlaceI16(Words(a), Words(b), n); } },
  { "MulConstInPlaceI16", 1, [](float * a, float *, float *, int32_t n) { return MulConstInPlaceI16(0, Words(a), n); } },
  { "MulConstScaledI16", 2,
    [](float * a, float * b, float *, int32_t n) { return MulConstScaledI16(Words(a), 0, Words(b), n, 40); } },
};

} // namespace

// Pointers are tested before lengths, and nothing is written on a refusal,
// also where the primitive would hand over to a clear.
TEST(ArithmeticPrimitives, PointersFirstThenLengthsAndNothingWritten)
{
  ForEachSlot([](int) {
    for (const StatusCase & c : statusCases) {
      SCOPED_TRACE(c.primitive);
      for (int nullAt = 0; nullAt < c.pointers; ++nullAt) {
        // The lengths include 0 and -1, so the null pointer must win over a bad length too.
        for (int32_t len : { 4, 0, -1 }) {
          float v[3][4] = { { 1, 2, 3, 4 }, { 5, 6, 7, 8 }, { 9, 9, 9, 9 } };
          float * p[3] = { v[0], v[1], v[2] };
          p[nullAt] = nullptr;
          EXPECT_EQ(c.call(p[0], p[1], p[2], len), EngineNullPointer);
          // The arrays behind b and d keep their first values even when their own pointer was not
          // the one nulled.
          EXPECT_EQ(v[1][0], 5.0f);
          EXPECT_EQ(v[2][0], 9.0f);
        }
      }
      // Every length of zero or below is refused, down to INT32_MIN.
      for (int32_t len : { 0, -1, INT32_MIN }) {
        float v[3][4] = { { 1, 2, 3, 4 }, { 5, 6, 7, 8 }, { 9, 9, 9, 9 } };
        EXPECT_EQ(c.call(v[0], v[1], v[2], len), EngineBadLength);
        EXPECT_EQ(v[0][0], 1.0f);
        EXPECT_EQ(v[1][0], 5.0f);
      }
    }
  });
}

TEST(ArithmeticPrimitives, FloatResultsAreTheSameBitsInEverySlot)
{
  std::vector<float> a(37), b(37);
  for (size_t i = 0; i < a.size(); ++i) {
    a[i] = 1.0f / static_cast<float>(i + 3) - 0.1f;
    b[i] = static_cast<float>(i) * 0.7f + 1e-3f;
  }
  SlotOutputs outputs;
  ForEachSlot([&](int slot) {
    std::vector<float> all;
    for (int32_t n : { 10, 11, 37 }) {
      // e starts as b's first n values.
      std::vector<float> d(n), e(b.begin(), b.begin() + n);
      ASSERT_EQ(Checked([&] { return SubF32(a.data(), b.data(), d.data(), n); }), EngineOk);
      all.insert(all.end(), d.begin(), d.end());
      ASSERT_EQ(Checked([&] { return MulF32(a.data(), b.data(), d.data(), n); }), EngineOk);
      all.insert(all.end(), d.begin(), d.end());
      // Each in-place step works on e as the previous step left it, so a difference in any step
      // carries through to the recorded values.
      ASSERT_EQ(Checked([&] { return AddInPlaceF32(a.data(), e.data(), n); }), EngineOk);
      ASSERT_EQ(Checked([&] { return SubInPlaceF32(b.data(), e.data(), n); }), EngineOk);
      ASSERT_EQ(Checked([&] { return MulInPlaceF32(a.data(), e.data(), n); }), EngineOk);
      ASSERT_EQ(Checked([&] { return MulConstInPlaceF32(-3.25f, e.data(), n); }), EngineOk);
      all.insert(all.end(), e.begin(), e.end());
    }
    outputs.Record(slot, all.data(), all.size() * sizeof(float));
    const float src1[2] = { 1, 2 }, src2[2] = { 10, 20 };
    float dst[2];
    ASSERT_EQ(SubF32(src1, src2, dst, 2), EngineOk);
    // 10 - 1 and 20 - 2: SubF32 subtracts its first source from its second.
    EXPECT_EQ(dst[0], 9.0f);
    EXPECT_EQ(dst[1], 18.0f);
  });
  EXPECT_TRUE(outputs.AllIdentical());
}

TEST(ArithmeticPrimitives, ConstantsOfOneAndZero)
{
  ForEachSlot([](int) {
    float v[3] = { NAN, -0.0f, INFINITY };
    // Multiplying by 1 keeps NaN and the sign of -0.
    ASSERT_EQ(MulConstInPlaceF32(1.0f, v, 3), EngineOk);
    EXPECT_TRUE(std::isnan(v[0]) && std::signbit(v[1]));
    // A constant of -0 must give +0 in every element, even for NaN and infinity, which an ordinary
    // multiply would not give.
    ASSERT_EQ(MulConstInPlaceF32(-0.0f, v, 3), EngineOk);
    for (float x : v)
      EXPECT_TRUE(x == 0.0f && !std::signbit(x));

    int16_t w[3] = { 16384, -16384, 5 };
    // 65537 must leave 5 unchanged, and 65536 below must zero 32767, as if only the constant's low
    // 16 bits counted.
    ASSERT_EQ(MulConstInPlaceI16(65537, w, 3), EngineOk);
    EXPECT_EQ(w[2], 5);
    // 16384 × 4 = 65536 saturates to 32767, -65536 saturates to -32768, and 5 × 4 = 20 fits.
    ASSERT_EQ(MulConstInPlaceI16(4, w, 3), EngineOk);
    EXPECT_EQ(w[0], 32767);
    EXPECT_EQ(w[1], -32768);
    EXPECT_EQ(w[2], 20);
    ASSERT_EQ(MulConstInPlaceI16(65536, w, 3), EngineOk);
    EXPECT_EQ(w[0], 0);

    int16_t s[2] = { 30000, -30000 }, d[2] = { 10000, -10000 };
    // d is the destination: 30000 + 10000 = 40000 saturates to 32767.
    ASSERT_EQ(AddInPlaceI16(s, d, 2), EngineOk);
    EXPECT_EQ(d[0], 32767);
    EXPECT_EQ(d[1], -32768);

    const float minus[1] = { -0.0f };
    float absolute[1];
    ASSERT_EQ(AbsF32(minus, absolute, 1), EngineOk);
    EXPECT_FALSE(std::signbit(absolute[0]));
  });
}

TEST(ArithmeticPrimitives, MulConstScaledI16CoversEveryScale)
{
  // Results are rounded to nearest with ties to even: 3/2 = 1.5 gives 2, 15/2 = 7.5 gives 8, 10/4
  // = 2.5 gives 2, and -3/2 gives -2. A negative scale multiplies, as in 1 × 2^15 = 32768, which
  // saturates.
  const struct
  {
    int16_t x;
    int32_t value;
    int32_t scale;
    int16_t expected;
  } cases[] = {
    { 1, 3, 1, 2 }, { 5, 3, 1, 8 }, { -1, 3, 1, -2 }, { -32768, -32768, 0, 32767 }, { -32768, -32768, 30, 1 },
    { 1234, 1, 0, 1234 }, { 1234, 7, 31, 0 }, { 1, 1, -15, 32767 }, { 3, -2, -16, -32768 }, { 0, -2, -16, 0 },
    { 5, -1, -16, -32768 }, { 100, 0, -3, 0 }, { 3, 5, 2, 4 }, { -3, 5, 2, -4 }, { 6, 1, 2, 2 }, { 10, 1, 2, 2 },
  };
  ForEachSlot([&](int) {
    for (const auto & c : cases) {
      for (int32_t n : { 1, 30 }) {
        // dst is preset to 0x5555, so any element the call skips fails the check.
        std::vector<int16_t> src(n, c.x), dst(n, 0x5555);
        ASSERT_EQ(Checked([&] { return MulConstScaledI16(src.data(), c.value, dst.data(), n, c.scale); }), EngineOk);
        for (int16_t y : dst)
          ASSERT_EQ(y, c.expected) << c.x << " * " << c.value << " scale " << c.scale;
      }
    }
  });
}
