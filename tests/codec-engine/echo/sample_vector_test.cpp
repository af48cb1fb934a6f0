// The canceller's scaled sample conversions and double-precision vectors.
#include "codec-engine/echo/samples/scaled_conversions.h"
#include "codec-engine/echo/vectors/f64_vectors.h"
#include "codec-engine/echo/vectors/sample_down.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace engine_test;

// Every refused call must return its code and leave both buffers alone; a null pointer is reported
// before the length, so null with length 0 still gives EngineNullPointer.
TEST(EcScaledConversions, PointersBeforeLengthsAndNothingWritten)
{
  ForEachSlot([](int) {
    int16_t words[2] = { 5, 5 };
    float floats[2] = { 7.0f, 7.0f };
    EXPECT_EQ(ConvertI16ToF32Scale(nullptr, floats, 2, 0), EngineNullPointer);
    EXPECT_EQ(ConvertI16ToF32Scale(words, nullptr, 0, 0), EngineNullPointer);
    EXPECT_EQ(ConvertI16ToF32Scale(words, floats, 0, 0), EngineBadLength);
    EXPECT_EQ(ConvertF32ToI16Scale(floats, nullptr, 0, 0, 0), EngineNullPointer);
    EXPECT_EQ(ConvertF32ToI16Scale(floats, words, -1, 0, 0), EngineBadLength);
    EXPECT_EQ(floats[0], 7.0f);
    EXPECT_EQ(words[0], 5);
  });
}

// Mode 0 truncates toward zero (-1.9 gives -1), mode 1 rounds ties to even (2.5 gives 2, 3.5 gives
// 4), mode 2 rounds ties away from zero (-2.5 gives -3). The scale divides by its power of two
// before rounding: 3.0 at scale 1 is 1.5, giving 1, 2 and 2; at scale -1, 16384 doubles to 32768
// and saturates to 32767.
TEST(EcScaledConversions, RoundingModesSaturationAndScale)
{
  const struct
  {
    float input;
    // 0.49999997f, the largest float below 0.5, must give 0 in mode 2, where adding 0.5 in float
    // and truncating would give 1.
    int32_t mode, scale;
    int16_t expected;
  } cases[] = {
    { 2.5f, 1, 0, 2 }, { 3.5f, 1, 0, 4 }, { -2.5f, 1, 0, -2 }, { 0.5f, 1, 0, 0 },
    { -1.9f, 0, 0, -1 }, { 1.9f, 0, 0, 1 },
    { 2.5f, 2, 0, 3 }, { -2.5f, 2, 0, -3 }, { 0.49999997f, 2, 0, 0 },
    { 32767.4f, 0, 0, 32767 }, { 32767.4f, 1, 0, 32767 }, { 32767.4f, 2, 0, 32767 },
    { 40000.0f, 0, 0, 32767 }, { -32768.5f, 1, 0, -32768 }, { -1.0e9f, 2, 0, -32768 },
    { 3.0f, 0, 1, 1 }, { 3.0f, 1, 1, 2 }, { 3.0f, 2, 1, 2 },
    { 16384.0f, 0, -1, 32767 }, { -16384.0f, 1, -1, -32768 },
  };
  ForEachSlot([&](int) {
    for (const auto & c : cases) {
      // Past eight values, so that the SIMD loops see each case too.
      std::vector<float> src(11, c.input);
      std::vector<int16_t> dst(11);
      ASSERT_EQ(Checked([&] {
        return ConvertF32ToI16Scale(src.data(), dst.data(), 11, c.mode, c.scale);
      }), EngineOk);
      for (int16_t value : dst)
        EXPECT_EQ(value, c.expected) << c.input << " mode " << c.mode << " scale " << c.scale;
    }
    // NaN must store 0 over the sentinel 9 in mode 0.
    const float nan = NAN;
    int16_t out = 9;
    ConvertF32ToI16Scale(&nan, &out, 1, 0, 0);
    EXPECT_EQ(out, 0);
  });
}

// The away-from-zero kernels that no entry selects, every output type, in
// their five copies; odd lengths reach the partial last step.
TEST(EcScaledConversions, AwayKernelsOfEveryOutputType)
{
  // 2.5 and -2.5 are ties that go away from zero; ±300 overflow the 8-bit types; 65535.6 would
  // round to 65536, one past the uint16_t maximum.
  const float in[7] = { 2.5f, -2.5f, 0.49999997f, 300.0f, -300.0f, NAN, 65535.6f };
  // Negatives clamp to 0 in the unsigned types; NaN gives the maximum for int8_t and uint8_t but 0
  // for uint16_t.
  const int8_t i8[7] = { 3, -3, 0, 127, -128, 127, 127 };
  const uint8_t u8[7] = { 3, 0, 0, 255, 0, 255, 255 };
  const uint16_t u16[7] = { 3, 0, 0, 300, 0, 0, 65535 };
  // -0.5 rounds away to -1 and ±3.0e9 saturate to the int32_t limits; 6.0 is converted alone at
  // scale 1.
  const double wide[5] = { 2.5, -0.5, 3.0e9, -3.0e9, 6.0 };
  const int32_t i32[5] = { 3, -1, 2147483647, INT32_MIN, 3 };
  const struct {
    void (*i8)(const float *, int8_t *, int32_t, int32_t);
    void (*u8)(const float *, uint8_t *, int32_t, int32_t);
    void (*u16)(const float *, uint16_t *, int32_t, int32_t);
    void (*i32)(const double *, int32_t *, int32_t, int32_t);
    int slot;
  } copies[] = {
#define AWAY_COPY(level, slot) \
  { ConvertF32ToI8AwayCore_##level, ConvertF32ToU8AwayCore_##level, ConvertF32ToU16AwayCore_##level, \
    ConvertF64ToI32AwayCore_##level, slot }
    AWAY_COPY(Sse2, 1), AWAY_COPY(Sse3, 2), AWAY_COPY(Ssse3, 3), AWAY_COPY(Sse41, 4), AWAY_COPY(Avx, 5),
#undef AWAY_COPY
  };
  for (const auto & copy : copies) {
    if (!HostRunsSlot(copy.slot))
      continue;
    SCOPED_TRACE(copy.slot);
    // One element past the seven converted; a[7] must stay 0, so the partial last step writes no
    // further than the length.
    int8_t a[8] = {};
    uint8_t b[8] = {};
    uint16_t c[8] = {};
    copy.i8(in, a, 7, 0);
    copy.u8(in, b, 7, 0);
    copy.u16(in, c, 7, 0);
    for (int i = 0; i < 7; ++i) {
      EXPECT_EQ(a[i], i8[i]) << i;
      EXPECT_EQ(b[i], u8[i]) << i;
      EXPECT_EQ(c[i], u16[i]) << i;
    }
    EXPECT_EQ(a[7], 0);
    int32_t d[6] = {};
    copy.i32(wide, d, 4, 0);
    // Scale 1 halves 6.0 to 3; d[5] must stay 0 past the five written.
    copy.i32(wide + 4, d + 4, 1, 1);
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(d[i], i32[i]) << i;
    EXPECT_EQ(d[5], 0);
  }
}

// At scale 200 the value 1 becomes 2^-126, the smallest normal float, not 0; at -200 the value
// -32768 becomes -2^127, finite rather than infinite. A positive scale divides: 12345 at scale 3
// is 12345/8.
TEST(EcScaledConversions, IntegerToFloatScaleIsClamped)
{
  ForEachSlot([](int) {
    const int16_t words[3] = { 1, -32768, 12345 };
    float out[3];
    ASSERT_EQ(Checked([&] { return ConvertI16ToF32Scale(words, out, 3, 200); }), EngineOk);
    EXPECT_EQ(out[0], std::ldexp(1.0f, -126));
    ASSERT_EQ(ConvertI16ToF32Scale(words, out, 3, -200), EngineOk);
    EXPECT_EQ(out[1], -std::ldexp(1.0f, 127));
    ASSERT_EQ(ConvertI16ToF32Scale(words, out, 3, 0), EngineOk);
    EXPECT_EQ(out[2], 12345.0f);
    ASSERT_EQ(ConvertI16ToF32Scale(words, out, 3, 3), EngineOk);
    EXPECT_EQ(out[2], 12345.0f / 8);
  });
}

TEST(EcF64Vectors, ClearCopyAddAndScale)
{
  ForEachSlot([](int slot) {
    // Null is reported before the zero length, and a refused copy leaves the source value 3.0 as
    // it was.
    EXPECT_EQ(ZeroF64(nullptr, 0), EngineNullPointer);
    double one = 3.0;
    EXPECT_EQ(ZeroF64(&one, 0), EngineBadLength);
    EXPECT_EQ(CopyF64(&one, nullptr, 1), EngineNullPointer);
    EXPECT_EQ(one, 3.0);

    GuardedArray<double> zeroed(2, 8);
    zeroed.Assign({ 1.0, 2.0 });
    ASSERT_EQ(Checked([&] { return ZeroF64(zeroed.data(), 1); }), EngineOk);
    EXPECT_EQ(zeroed.Get(0), 0.0);
    EXPECT_EQ(zeroed.Get(1), 2.0);
    // One complex value is two doubles, so length 1 clears index 1 too, where ZeroF64 at length 1
    // cleared only index 0.
    ASSERT_EQ(ZeroComplexF64(zeroed.data(), 1), EngineOk);
    EXPECT_EQ(zeroed.Get(1), 0.0);
    EXPECT_TRUE(zeroed.CanariesIntact());

    // Quarter steps from -7 are exact in double, so the sums and doublings below can be compared
    // with EXPECT_EQ.
    std::vector<double> spectrum(130);
    for (size_t i = 0; i < spectrum.size(); ++i)
      spectrum[i] = 0.25 * double(i) - 7.0;
    GuardedArray<double> copy(65, 8);
    ASSERT_EQ(CopyF64(spectrum.data(), copy.data(), 65), EngineOk);
    EXPECT_EQ(copy.Values(), std::vector<double>(spectrum.begin(), spectrum.begin() + 65));
    EXPECT_TRUE(copy.CanariesIntact());

    // Both tables are indexed by the slot number, Generic at 0 to Avx at 5, so each slot's own
    // kernel is called directly.
    int32_t (*const add[])(const double *, double *, int32_t) = {
      AddInPlaceF64_Generic, AddInPlaceF64_Sse2, AddInPlaceF64_Sse3,
      AddInPlaceF64_Ssse3, AddInPlaceF64_Sse41, AddInPlaceF64_Avx };
    int32_t (*const scale[])(double, double *, int32_t) = {
      MulConstInPlaceF64_Generic, MulConstInPlaceF64_Sse2, MulConstInPlaceF64_Sse3,
      MulConstInPlaceF64_Ssse3, MulConstInPlaceF64_Sse41, MulConstInPlaceF64_Avx };
    // Lengths 1 to 9 at two offsets reach every partial tail; for n = 9 the last sum is
    // spectrum[11] + spectrum[8] = -4.25 + -5 = -9.25, doubled to -18.5.
    for (size_t offset : { 0, 8 })
      for (int32_t n = 1; n <= 9; ++n) {
        GuardedArray<double> sum(n, offset);
        sum.Assign(std::vector<double>(spectrum.begin() + 3, spectrum.begin() + 3 + n));
        ASSERT_EQ(Checked([&] { return add[slot](spectrum.data(), sum.data(), n); }), EngineOk);
        for (int32_t i = 0; i < n; ++i)
          EXPECT_EQ(sum.Get(i), spectrum[i + 3] + spectrum[i]);
        ASSERT_EQ(scale[slot](2.0, sum.data(), n), EngineOk);
        EXPECT_EQ(sum.Get(n - 1), 2.0 * (spectrum[n + 2] + spectrum[n - 1]));
        EXPECT_TRUE(sum.CanariesIntact());
      }
    double special[3] = { NAN, INFINITY, 1.0 };
    ASSERT_EQ(scale[slot](1.0, special, 3), EngineOk);
    EXPECT_TRUE(std::isnan(special[0]));
    // A zero constant, even -0.0, must leave +0.0 everywhere, including over NaN and infinity,
    // which IEEE multiplication would turn into NaN.
    ASSERT_EQ(scale[slot](-0.0, special, 3), EngineOk);
    for (double value : special)
      EXPECT_FALSE(std::signbit(value) || value != 0.0);
    EXPECT_EQ(scale[slot](2.0, nullptr, 3), EngineNullPointer);
    EXPECT_EQ(add[slot](special, special, 0), EngineBadLength);
  });
}

// count is what the call wrote, starting at out[0], and phase the samples to skip before the next
// pick, carried across blocks: step 2 over 0..4 picks 0, 2 and 4, leaving phase 1, so the next
// block skips 5 and picks 6 and 8.
TEST(EcF64Vectors, StridedCopiesContinueAcrossBlocks)
{
  const double first[5] = { 0, 1, 2, 3, 4 }, second[5] = { 5, 6, 7, 8, 9 };
  double out[5] = {};
  int32_t count = 0, phase = 0;
  SampleDownF64(first, 5, out, &count, 2, &phase);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(out[2], 4.0);
  EXPECT_EQ(phase, 1);
  SampleDown2F64(second, 5, out, &count, &phase);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(out[0], 6.0);
  EXPECT_EQ(out[1], 8.0);
  // Seven to skip over five samples picks nothing and leaves 7 - 5 = 2.
  phase = 7;
  SampleDownF64(first, 5, out, &count, 3, &phase);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(phase, 2);
  const double pairs[6] = { 1, -1, 2, -2, 3, -3 };
  double complexOut[4] = {};
  phase = 0;
  // Each pair counts as one element: step 2 from phase 0 picks pairs 0 and 2; the next pick, pair
  // 4, lies one into the next block, hence phase 1.
  SampleDown2ComplexF64(pairs, 3, complexOut, &count, &phase);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(complexOut[3], -3.0);
  EXPECT_EQ(phase, 1);
  // Every third pair from the second one on.
  phase = 1;
  // Pair 1 is picked, and the next, pair 4, is again one into the next block.
  SampleDownComplexF64(pairs, 3, complexOut, &count, 3, &phase);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(complexOut[0], 2.0);
  EXPECT_EQ(complexOut[1], -2.0);
  EXPECT_EQ(phase, 1);
}
