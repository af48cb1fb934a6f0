/*
 * Checks the float-to-integer scaling conversions, the power-of-two factor builders and the
 * widening and narrowing loops against hand-made tables and scalar references, running each
 * routine once per copy in its SIMD_COPIES list. Scaled conversions take a mode m (0 truncates;
 * nonzero rounds to nearest even in these tables) and an exponent s that multiplies by 2^-s, then
 * saturate to the target range, with NaN giving 0. Several tests set the MXCSR through ScopedMxcsr
 * before a call and read it afterwards, so the register state a routine leaves behind is checked
 * as well as its output.
 */
#include "codec-engine/core/fp_control.h"
#include "codec-engine/vector/conversions/conversion_cores.h"
#include "codec-engine/vector/vector_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vector_test;

namespace {

// Arguments are source, destination, count, rounding mode m and scale exponent s, in the order the
// tests pass them.
typedef void (*ScaleToI16)(const float *, int16_t *, int32_t, int32_t, int32_t);
typedef void (*ScaleToI32)(const float *, int32_t *, int32_t, int32_t, int32_t);

const std::vector<NamedCopy<ScaleToI16>> toI16Copies = { SIMD_COPIES(ConvertF32ToI16ScaleCore) };
const std::vector<NamedCopy<ScaleToI32>> toI32Copies = { SIMD_COPIES(ConvertF32ToI32ScaleCore) };

// MXCSR values: the default control word with all exceptions masked, the rounding-control field
// set to toward zero, the denormals-are-zero bit, and the invalid and inexact status flags.
const uint32_t mxcsrDefault = 0x1F80;
const uint32_t roundTowardZero = 0x6000;
const uint32_t denormalsAreZero = 0x0040;
const uint32_t invalidFlag = 0x0001;
const uint32_t inexactFlag = 0x0020;

// MXCSR set for the lifetime, the default put back afterwards.
class ScopedMxcsr
{
  public:
    // Writes all 16 low bits, so flags left by earlier code are cleared as well; the destructor
    // does the same with the default, dropping any flags a call raised.
    explicit ScopedMxcsr(uint32_t value) { SetMxcsrBits(value, 0xFFFF); }
    ~ScopedMxcsr() { SetMxcsrBits(mxcsrDefault, 0xFFFF); }
};

// One scalar case: input x, mode m, exponent s and the int16 result expected; e.g. {3.0f, 1, 1, 2}
// scales 3.0 by 2^-1 to 1.5, which rounds to 2, while {3.0f, 0, 1, 1} truncates it to 1.
struct ScaleCase
{
  float x;
  int32_t m;
  int32_t s;
  int32_t expected16;
};

} // namespace

TEST(ConversionCores, ScaledToI16MatchesTheTableOfRoundingCases)
{
  const float nan = FloatOfBits(0x7FC00000);
  const ScaleCase cases[] = {
    { 1.9f, 0, 0, 1 }, { -1.9f, 0, 0, -1 }, { 32767.9f, 0, 0, 32767 }, { -32768.9f, 0, 0, -32768 },
    { 40000.0f, 0, 0, 32767 }, { -40000.0f, 0, 0, -32768 }, { INFINITY, 0, 0, 32767 },
    { -INFINITY, 0, 0, -32768 }, { nan, 0, 0, 0 }, { -nan, 1, 0, 0 }, { FloatOfBits(0x7F800001), 1, 3, 0 },
    { 0.5f, 1, 0, 0 }, { 1.5f, 1, 0, 2 }, { 2.5f, 1, 0, 2 }, { -1.5f, 1, 0, -2 }, { -0.5f, 1, 0, 0 },
    { 32766.5f, 1, 0, 32766 }, { 32767.4f, 1, 0, 32767 }, { 2.5f, 7, 0, 2 },
    { 3.0f, 1, 1, 2 }, { 3.0f, 0, 1, 1 }, { 0.3f, 1, -2, 1 }, { 0.3f, 0, -2, 1 }, { 32768.0f, 1, 15, 1 },
  };
  ForEachCopy<ScaleToI16>(toI16Copies, [&](ScaleToI16 core) {
    for (const ScaleCase & c : cases) {
      // Seeding y with 0x5555, a value no case expects, exposes a call that never writes its
      // output.
      int16_t y = 0x5555;
      Checked([&] { core(&c.x, &y, 1, c.m, c.s); });
      EXPECT_EQ(y, c.expected16) << c.x << " m " << c.m << " s " << c.s;
      // Only the six status-flag bits are masked off, so each call must leave the control bits at
      // the default whatever flags its NaN or out-of-range input raised.
      EXPECT_EQ(GetMxcsr() & ~0x3Fu, mxcsrDefault);
    }
  });
}

TEST(ConversionCores, ScaledToI32SaturatesAndZeroesNaNs)
{
  // The largest float below 2^31 converts to 2147483520; the next float up, 2^31 itself, already
  // saturates to INT32_MAX.
  const float belowTwo31 = FloatOfBits(0x4EFFFFFF);
  const struct
  {
    float x;
    int32_t expected;
  } cases[] = {
    { belowTwo31, 2147483520 }, { 2147483648.0f, INT32_MAX }, { 3.0e9f, INT32_MAX },
    { -2147483648.0f, INT32_MIN }, { -3.0e9f, INT32_MIN }, { INFINITY, INT32_MAX }, { -INFINITY, INT32_MIN },
    { FloatOfBits(0x7FC00000), 0 }, { FloatOfBits(0xFFC00000), 0 }, { 2.5f, 2 }, { -3.5f, -4 },
  };
  ForEachCopy<ScaleToI32>(toI32Copies, [&](ScaleToI32 core) {
    for (const auto & c : cases) {
      int32_t y = 0x55555555;
      // m 1 and s 0 give plain rounding to nearest even, so 2.5 becomes 2 and -3.5 becomes -4.
      Checked([&] { core(&c.x, &y, 1, 1, 0); });
      EXPECT_EQ(y, c.expected) << c.x;
    }
  });
}

TEST(ConversionCores, ScaledConversionsAgreeWithAScalarLoopAtEveryAddress)
{
  std::vector<float> input = MixedFloats(1000, 7);
  // Every third element becomes a multiple of 0.25 within about ±17500, so exact halves test ties
  // to even, and with s -2 the scaled values pass the int16 limits.
  for (size_t i = 0; i < input.size(); i += 3)
    input[i] = std::ldexp(static_cast<float>(static_cast<int>(i * 2654435761u % 140000) - 70000) / 4.0f, 0);
  for (int32_t m : { 0, 1 }) {
    for (int32_t s : { 0, 3, -2 }) {
      SCOPED_TRACE("m " + std::to_string(m) + " s " + std::to_string(s));
      std::vector<int16_t> expected16(input.size());
      std::vector<int32_t> expected32(input.size());
      for (size_t i = 0; i < input.size(); ++i) {
        // References come from the scalar ScaledToInteger clamped to each target range, computed
        // for every (m, s) pair before any copy runs.
        expected16[i] = static_cast<int16_t>(ScaledToInteger(input[i], m, s, INT16_MIN, INT16_MAX));
        expected32[i] = static_cast<int32_t>(ScaledToInteger(input[i], m, s, INT32_MIN, INT32_MAX));
      }
      ForEachCopy<ScaleToI16>(toI16Copies, [&](ScaleToI16 core) {
        ExpectElementwise<float, int16_t>(input, expected16, [&](const float * x, int16_t * y, int32_t n) {
          core(x, y, n, m, s);
        });
      });
      ForEachCopy<ScaleToI32>(toI32Copies, [&](ScaleToI32 core) {
        ExpectElementwise<float, int32_t>(input, expected32, [&](const float * x, int32_t * y, int32_t n) {
          core(x, y, n, m, s);
        });
      });
    }
  }
}

// The control register after a call: the caller's rounding comes back (with
// DAZ cleared, as the routine writes it back) when it had to change, and an
// invalid flag the call raised from clear is gone; a flag set on entry stays.
TEST(ConversionCores, ScaledConversionsPutTheControlRegisterBack)
{
  // 2.5 is a tie and inexact, the NaN raises invalid, 1e10 saturates int16, and -3.5 shows through
  // its result which rounding the call used.
  const float values[] = { 2.5f, FloatOfBits(0x7FC00000), 1e10f, -3.5f };
  const struct
  {
    const char * what;
    uint32_t entry;
    int32_t m;
    uint32_t after;      // the register after the call, flags included
  } cases[] = {
    { "toward zero, nearest asked", mxcsrDefault | roundTowardZero, 1, mxcsrDefault | roundTowardZero },
    { "toward zero with DAZ", mxcsrDefault | roundTowardZero | denormalsAreZero, 1, mxcsrDefault | roundTowardZero },
    { "nearest with DAZ, invalid raised", mxcsrDefault | denormalsAreZero, 1, mxcsrDefault },
    // Nothing to put back: the flags the call raised (inexact) stay.
    { "invalid set on entry", mxcsrDefault | invalidFlag, 1, mxcsrDefault | invalidFlag | inexactFlag },
    { "truncation under toward zero", mxcsrDefault | roundTowardZero, 0, mxcsrDefault | roundTowardZero },
  };
  ForEachCopy<ScaleToI16>(toI16Copies, [&](ScaleToI16 core) {
    for (const auto & c : cases) {
      SCOPED_TRACE(c.what);
      int16_t y[4];
      uint32_t after;
      {
        // The scope puts the default back only after GetMxcsr has read what the call left, so each
        // case starts and ends from a known register.
        ScopedMxcsr entry(c.entry);
        core(values, y, 4, c.m, 0);
        after = GetMxcsr();
      }
      // Masking to 16 bits keeps the flags in the comparison: with invalid set on entry the
      // inexact flag the call raised must stay, while in every other case no flag may remain.
      EXPECT_EQ(after & 0xFFFF, c.after);
      EXPECT_EQ(y[0], 2);
      EXPECT_EQ(y[1], 0);
      EXPECT_EQ(y[2], 32767);
      // -3.5 rounds to even -4 when m is 1 and truncates to -3 when m is 0, whatever rounding mode
      // was in force on entry.
      EXPECT_EQ(y[3], c.m ? -4 : -3);
    }
  });
  ForEachCopy<ScaleToI32>(toI32Copies, [&](ScaleToI32 core) {
    int32_t y[4];
    uint32_t after;
    {
      // The int32 copies get the hardest entry state: toward zero with DAZ must come back as
      // toward zero with DAZ cleared and no flags.
      ScopedMxcsr entry(mxcsrDefault | roundTowardZero | denormalsAreZero);
      core(values, y, 4, 1, 0);
      after = GetMxcsr();
    }
    EXPECT_EQ(after & 0xFFFF, mxcsrDefault | roundTowardZero);
    EXPECT_EQ(y[0], 2);
    EXPECT_EQ(y[1], 0);
    EXPECT_EQ(y[2], INT32_MAX);
    EXPECT_EQ(y[3], -4);
  });
}

TEST(ConversionCores, ScaleFactorIsBuiltUnderTheCallersRounding)
{
  // The factor is 2^-s compared by bits: s 149 gives the smallest denormal, s 150 is an exact tie
  // that rounds to even zero, -127 gives 2^127, and -128 or INT32_MIN overflow to infinity.
  const struct
  {
    int32_t s;
    float factor;
  } cases[] = { { 1, 0.5f }, { -1, 2.0f }, { 149, FloatOfBits(1) }, { 150, 0.0f }, { -127, std::ldexp(1.0f, 127) },
                { -128, INFINITY }, { INT32_MIN, INFINITY }, { INT32_MAX, 0.0f } };
  const std::vector<NamedCopy<float (*)(int32_t)>> copies = { SIMD_COPIES(MakeScaleFactorF32) };
  ForEachCopy<float (*)(int32_t)>(copies, [&](float (*make)(int32_t)) {
    for (const auto & c : cases)
      EXPECT_EQ(BitsOf(make(c.s)), BitsOf(c.factor)) << c.s;
    // Under rounding upward 2^-200 becomes the smallest denormal instead of 0, which shows the
    // factor is rounded in the caller's mode; the guard restores the default when the lambda
    // returns.
    ScopedMxcsr up(mxcsrDefault | 0x4000);
    EXPECT_EQ(BitsOf(make(200)), BitsOf(FloatOfBits(1)));
  });
  // The four-lane factor the SIMD kernels multiply by: one routine for all.
  for (const auto & c : cases) {
    // All four lanes must carry exactly the bits of the scalar factor for every s.
    const EngineF32Lanes lanes = Pow2ScaleF32(c.s);
    for (float lane : lanes.lane)
      EXPECT_EQ(BitsOf(lane), BitsOf(c.factor)) << c.s;
  }
}

TEST(ConversionCores, WideningLoopsAreExact)
{
  typedef void (*I16ToF32)(const int16_t *, float *, int32_t);
  // ConvertI16ToF32ScaleCore2 takes no factor here and is held to the plain conversion; every
  // int16 fits a float exactly.
  const std::vector<NamedCopy<I16ToF32>> plain = { SIMD_COPIES(ConvertI16ToF32Core), SIMD_COPIES(ConvertI16ToF32ScaleCore2) };
  const std::vector<int16_t> words = RandomIntegers<int16_t>(1000, 3);
  std::vector<float> expected(words.begin(), words.end());
  ForEachCopy<I16ToF32>(plain, [&](I16ToF32 core) {
    ExpectElementwise<int16_t, float>(words, expected, core);
  });

  typedef void (*I16ToF32Scaled)(const int16_t *, float *, int32_t, const float *);
  const std::vector<NamedCopy<I16ToF32Scaled>> scaled = { SIMD_COPIES(ConvertI16ToF32ScaleCore) };
  // A power of two, so each scaled product is exact and the comparison needs no tolerance.
  const float factor = 1.0f / 32768.0f;
  std::vector<float> scaledExpected(words.size());
  for (size_t i = 0; i < words.size(); ++i)
    scaledExpected[i] = static_cast<float>(words[i]) * factor;
  ForEachCopy<I16ToF32Scaled>(scaled, [&](I16ToF32Scaled core) {
    ExpectElementwise<int16_t, float>(words, scaledExpected, [&](const int16_t * s, float * d, int32_t n) {
      core(s, d, n, &factor);
    });
  });

  typedef void (*I32ToF32)(const int32_t *, float *, int32_t);
  const std::vector<NamedCopy<I32ToF32>> fromI32 = { SIMD_COPIES(ConvertI32ToF32Core) };
  std::vector<int32_t> longs = RandomIntegers<int32_t>(1000, 4);
  // 16777217 is 2^24 + 1, a tie between two floats; the check below confirms the reference rounds
  // it to even 16777216, so the cores must match that, and INT32_MIN and INT32_MAX cover both
  // ends.
  longs[0] = 16777217;
  longs[1] = INT32_MIN;
  longs[2] = INT32_MAX;
  std::vector<float> longsExpected(longs.begin(), longs.end());
  EXPECT_EQ(longsExpected[0], 16777216.0f);
  ForEachCopy<I32ToF32>(fromI32, [&](I32ToF32 core) {
    ExpectElementwise<int32_t, float>(longs, longsExpected, core);
  });

  typedef void (*F32ToF64)(const float *, double *, int32_t);
  const std::vector<NamedCopy<F32ToF64>> toF64 = { SIMD_COPIES(ConvertF32ToF64Core) };
  const std::vector<float> floats = MixedFloats(1000, 5);
  std::vector<double> doubles(floats.begin(), floats.end());
  ForEachCopy<F32ToF64>(toF64, [&](F32ToF64 core) {
    ExpectElementwise<float, double>(floats, doubles, core);
  });
}

// Past the streaming threshold of every copy the doubles are the same.
TEST(ConversionCores, StreamedWideningGivesTheSameDoubles)
{
  typedef void (*F32ToF64)(const float *, double *, int32_t);
  const std::vector<NamedCopy<F32ToF64>> toF64 = { SIMD_COPIES(ConvertF32ToF64Core) };
  const int32_t n = 349525 + 40;
  const std::vector<float> floats = MixedFloats(n, 6);
  ForEachCopy<F32ToF64>(toF64, [&](F32ToF64 core) {
    // Destination at offset 8 inside a guarded array, so the streamed stores are checked for
    // writes past either end.
    GuardedArray<double> dst(n, 8);
    Checked([&] { core(floats.data(), dst.data(), n); });
    const std::vector<double> out = dst.Values();
    // Comparing bits makes signed zeros and NaN payloads count; FAIL returns from the lambda at
    // the first mismatch, skipping the canary check for that copy.
    for (int32_t i = 0; i < n; ++i)
      if (BitsOf(out[i]) != BitsOf(static_cast<double>(floats[i])))
        FAIL() << "element " << i;
    EXPECT_TRUE(dst.CanariesIntact());
  });
}

TEST(ConversionCores, NarrowingClampsToTheFloatRange)
{
  typedef void (*F64ToF32)(const double *, float *, int32_t);
  const std::vector<NamedCopy<F64ToF32>> copies = { SIMD_COPIES(ConvertF64ToF32Core) };
  // Out-of-range finite values and both infinities clamp to ±largest, NaN maps to +largest, 1e-50
  // goes to zero and -0.0 keeps its sign.
  const float largest = 3.4028234663852886e38f;
  const double table[][2] = {
    { 1e300, largest }, { -INFINITY, -largest }, { INFINITY, largest }, { NAN, largest }, { 1e-50, 0.0 },
    { -0.0, -0.0 }, { 3.4028235e38, largest }, { 1.5, 1.5 }, { -1e39, -largest },
  };
  std::vector<double> input(1000);
  std::vector<float> expected(1000);
  std::mt19937 random(9);
  std::uniform_real_distribution<double> any(-1e5, 1e5);
  for (size_t i = 0; i < input.size(); ++i) {
    // Every fifth element cycles through the nine table rows; the rest are uniform in ±1e5, where
    // the ordinary cast gives the expected float.
    if (i % 5 == 0) {
      input[i] = table[i / 5 % 9][0];
      expected[i] = static_cast<float>(table[i / 5 % 9][1]);
    } else {
      input[i] = any(random);
      expected[i] = static_cast<float>(input[i]);
    }
  }
  ForEachCopy<F64ToF32>(copies, [&](F64ToF32 core) {
    ExpectElementwise<double, float>(input, expected, core);
  });
}
