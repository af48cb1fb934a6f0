/*
 * Checks conversions between 16-bit half-precision bit patterns and int16, float and scaled int16
 * values, with every SIMD copy held to the same results. The references are computed in double
 * from the half's fields. HalfValue decodes a pattern, OnHalfGrid rounds a magnitude to a
 * representable half by nearest-even or truncation, and HalfBits encodes such a grid value.
 * FloatToHalfReference adds signs, NaNs and infinities on top of these, and ScaledExpectation
 * gives the expected int16 of a half times 2^-a. Each test checks hand-worked single values
 * through One, then whole arrays covering all 65536 patterns or mixed floats.
 */
#include "codec-engine/vector/conversions/conversion_cores.h"
#include "codec-engine/vector/vector_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vector_test;

namespace {

// The trailing int32_t arguments are the rounding flag m (nonzero means nearest even) and, for
// F16ToI16, the shift a.
typedef void (*I16ToF16)(const int16_t *, uint16_t *, int32_t, int32_t);
typedef void (*F16ToI16)(const uint16_t *, int16_t *, int32_t, int32_t, int32_t);
typedef void (*F16ToF32)(const uint16_t *, float *, int32_t);
typedef void (*F32ToF16)(const float *, uint16_t *, int32_t, int32_t);

const std::vector<NamedCopy<I16ToF16>> fromIntegers = { SIMD_COPIES(ConvertI16ToF16Core) };
const std::vector<NamedCopy<F16ToI16>> toIntegers = { SIMD_COPIES(ConvertF16ToI16ScaleCore) };
const std::vector<NamedCopy<F16ToF32>> toFloats = { SIMD_COPIES(ConvertF16ToF32Core) };
const std::vector<NamedCopy<F32ToF16>> fromFloats = { SIMD_COPIES(ConvertF32ToF16Core) };

// The value of a half, by its fields.
double HalfValue(uint16_t h)
{
  // Exponent 31 is infinity or NaN, and exponent 0 is a subnormal counted in units of 2^-24.
  // Otherwise the implicit 1024 joins the fraction: 0x3C00 has exponent 15 and fraction 0, giving
  // 1024 * 2^-10 = 1.
  const int exponent = (h >> 10) & 31;
  const int fraction = h & 0x3FF;
  const double sign = h & 0x8000 ? -1.0 : 1.0;
  if (exponent == 31)
    return fraction ? NAN : sign * INFINITY;
  if (exponent == 0)
    return sign * std::ldexp(fraction, -24);
  return sign * std::ldexp(1024 + fraction, exponent - 25);
}

// The half of a magnitude on the half grid (65536 and above: infinity).
uint16_t HalfBits(double magnitude)
{
  // The input is expected on the half grid, as OnHalfGrid returns it; the integer casts would
  // truncate anything off it. Nearest rounding of 65520 and above lands on 65536, hence the
  // infinity test.
  if (magnitude >= 65536.0)
    return 0x7C00;
  // Below 2^-14 the pattern is the count of 2^-24 units. A value rounded up to exactly 2^-14 takes
  // the normal branch.
  if (magnitude < std::ldexp(1.0, -14))
    return static_cast<uint16_t>(std::ldexp(magnitude, 24));
  const int e = std::ilogb(magnitude);
  // For 2052: e = 11, the field is 26 << 10 = 0x6800, and 2052 * 2^-1 - 1024 = 2, giving 0x6802.
  return static_cast<uint16_t>(((e + 15) << 10) | (static_cast<int>(std::ldexp(magnitude, 10 - e)) - 1024));
}

// A magnitude rounded to the half grid: to nearest even or toward zero,
// below 2^-14 after the first rounding to a multiple of 2^-37.
double OnHalfGrid(double a, bool nearest)
{
  auto round = [nearest](double v) { return nearest ? std::nearbyint(v) : std::trunc(v); };
  if (a < std::ldexp(1.0, -14))
    return std::ldexp(round(std::ldexp(std::nearbyint(std::ldexp(a, 37)), -13)), -24);
  const int e = std::ilogb(a);
  // The mantissa is scaled into [1024, 2048). For 2051: e = 11 and 1025.5 goes to 1026, giving
  // 2052, when nearest, or to 1025, giving 2050, when truncated.
  return std::ldexp(round(std::ldexp(a, 10 - e)), e - 10);
}

uint16_t FloatToHalfReference(float x, bool nearest)
{
  // signbit also catches -0.0 and negative NaNs, which keep 0x8000.
  const uint16_t sign = std::signbit(x) ? 0x8000 : 0;
  const double a = std::fabs(static_cast<double>(x));
  if (std::isnan(x)) {
    uint32_t bits;
    memcpy(&bits, &x, sizeof bits);
    // Truncation keeps the top ten fraction bits with the top one forced on. The float 0x7FC00000
    // gives 0x3FE00 after the shift, masked to 0x200, so the result is 0x7E00.
    return sign | (nearest ? 0x7FFF : 0x7C00 | (((bits | 0x400000) >> 13) & 0x3FF));
  }
  if (std::isinf(x))
    return sign | 0x7C00;
  const double r = OnHalfGrid(a, nearest);
  // Truncation never reaches infinity from a finite float. 1e10 truncates to 1192 * 2^23, which
  // HalfBits calls infinity, and the min holds it at 0x7BFF.
  return sign | (nearest ? HalfBits(r) : std::min<uint16_t>(HalfBits(r), 0x7BFF));
}

// v * 2^-a rounded (ties to even) or truncated, saturated to 16 bits.
int32_t ScaledExpectation(double v, int32_t m, int32_t a)
{
  // Clamping a to ±100 avoids negating INT32_MIN. Any nonzero half times 2^100 (at least 2^76)
  // saturates, and any finite half times 2^-100 gives 0, so the clamp changes no result.
  const double p = std::ldexp(v, a > 100 ? -100 : a < -100 ? 100 : -a);
  const double r = m ? std::nearbyint(p) : std::trunc(p);
  // Infinite products compare beyond the limits and saturate like any other large value.
  return r > INT16_MAX ? INT16_MAX : r < INT16_MIN ? INT16_MIN : static_cast<int32_t>(r);
}

template <class In, class Out, class Core, class... Args>
Out One(Core core, In x, Args... args)
{
  Out y;
  // Pre-filling the output with 0x55 bytes makes an unwritten result visible.
  memset(&y, 0x55, sizeof y);
  Checked([&] { core(&x, &y, 1, args...); });
  return y;
}

std::vector<uint16_t> EveryHalf()
{
  // 40503 is odd, so i * 40503 modulo 65536 is a permutation of 0 to 65535.
  std::vector<uint16_t> halves(65536);
  for (size_t i = 0; i < halves.size(); ++i)
    halves[i] = static_cast<uint16_t>(i * 40503u);  // every pattern, in scattered order
  return halves;
}

} // namespace

TEST(HalfConversions, IntegersRoundToElevenBits)
{
  const struct
  {
    int16_t x;
    uint16_t nearest;
    uint16_t truncated;
  } cases[] = { { 0, 0x0000, 0x0000 }, { 1, 0x3C00, 0x3C00 }, { -1, 0xBC00, 0xBC00 }, { 2049, 0x6800, 0x6800 },
                { 2051, 0x6802, 0x6801 }, { 32767, 0x7800, 0x77FF }, { -32768, 0xF800, 0xF800 } };
  std::vector<int16_t> every(65536);
  for (size_t i = 0; i < every.size(); ++i)
    every[i] = static_cast<int16_t>(i * 40503u);
  for (int32_t m : { 0, 1 }) {
    std::vector<uint16_t> expected(every.size());
    for (size_t i = 0; i < every.size(); ++i)
      expected[i] = (every[i] < 0 ? 0x8000 : 0) | HalfBits(OnHalfGrid(std::abs(every[i]), m != 0));
    ForEachCopy<I16ToF16>(fromIntegers, [&](I16ToF16 core) {
      for (const auto & c : cases)
        EXPECT_EQ((One<int16_t, uint16_t>(core, c.x, m)), m ? c.nearest : c.truncated) << c.x;
      ExpectElementwise<int16_t, uint16_t>(every, expected, [&](const int16_t * s, uint16_t * d, int32_t n) {
        core(s, d, n, m);
      });
      std::vector<uint16_t> all(every.size());
      // Besides the per-element check, all 65536 values go through one call.
      core(every.data(), all.data(), static_cast<int32_t>(all.size()), m);
      EXPECT_EQ(all, expected);
    });
  }
}

TEST(HalfConversions, HalvesWidenExactly)
{
  const std::vector<uint16_t> halves = EveryHalf();
  std::vector<float> expected(halves.size());
  for (size_t i = 0; i < halves.size(); ++i) {
    // Every finite half and infinity is exact in float.
    expected[i] = static_cast<float>(HalfValue(halves[i]));
    if (std::isnan(expected[i])) {
      // NaNs widen with the sign at bit 31, the quiet bit set, and the ten fraction bits at the
      // top of the float fraction. 0x7E00 gives 0x7FC00000.
      const uint32_t bits = ((halves[i] & 0x8000u) << 16) | 0x7FC00000u | ((halves[i] & 0x3FFu) << 13);
      memcpy(&expected[i], &bits, sizeof bits);
    }
  }
  ForEachCopy<F16ToF32>(toFloats, [&](F16ToF32 core) {
    EXPECT_EQ(BitsOf(One<uint16_t, float>(core, uint16_t(0x0001))), BitsOf(std::ldexp(1.0f, -24)));
    // -0.0 equals 0.0 as a float, so the sign is checked through the bits.
    EXPECT_EQ(BitsOf(One<uint16_t, float>(core, uint16_t(0x8000))), BitsOf(-0.0f));
    EXPECT_EQ((One<uint16_t, float>(core, uint16_t(0x7BFF))), 65504.0f);
    EXPECT_EQ((One<uint16_t, float>(core, uint16_t(0xFC00))), -INFINITY);
    EXPECT_EQ(BitsOf(One<uint16_t, float>(core, uint16_t(0x7E00))), 0x7FC00000u);
    std::vector<float> all(halves.size());
    core(halves.data(), all.data(), static_cast<int32_t>(all.size()));
    // Byte comparison is needed here because a NaN never compares equal.
    EXPECT_TRUE(SameBytes(all.data(), expected.data(), all.size() * sizeof(float)));
    ExpectElementwise<uint16_t, float>(halves, expected, core);
  });
}

TEST(HalfConversions, FloatsNarrowByEachRounding)
{
  const struct
  {
    uint32_t bits;
    uint16_t nearest;
    uint16_t truncated;
  } cases[] = {
    { 0x477FEF00, 0x7BFF, 0x7BFF },  // 65519
    { 0x477FF000, 0x7C00, 0x7BFF },  // 65520
    { 0x501502F9, 0x7C00, 0x7BFF },  // 1e10
    { 0x7F800000, 0x7C00, 0x7C00 },
    { 0xFF800000, 0xFC00, 0xFC00 },
    { 0x33800000, 0x0001, 0x0001 },  // 2^-24
    { 0x33000000, 0x0000, 0x0000 },  // 2^-25: a tie, to even
    { 0x33000100, 0x0000, 0x0000 },  // 2^-25 + 2^-40: rounded twice
    { 0x3F800000, 0x3C00, 0x3C00 },
    { 0x80000000, 0x8000, 0x8000 },
    { 0x3FFFEF9E, 0x3FFF, 0x3FFF },  // 1.9995
    { 0x7FC00000, 0x7FFF, 0x7E00 },
    { 0xFFC00000, 0xFFFF, 0xFE00 },
  };
  std::vector<float> input = MixedFloats(2000, 41);
  std::mt19937 random(42);
  // A uniform value in (-2, 2) scaled by 2^-28 to 2^17 spans from below the smallest subnormal
  // half to past 65536.
  for (size_t i = 0; i < input.size(); i += 3)
    input[i] = std::ldexp(std::uniform_real_distribution<float>(-2.0f, 2.0f)(random), int(random() % 46) - 28);
  // Every finite half is also added as a float, which must convert back to its own pattern under
  // both roundings.
  for (uint16_t h : EveryHalf())
    if (!std::isnan(HalfValue(h)))
      input.push_back(static_cast<float>(HalfValue(h)));
  for (int32_t m : { 0, 1 }) {
    std::vector<uint16_t> expected(input.size());
    for (size_t i = 0; i < input.size(); ++i)
      expected[i] = FloatToHalfReference(input[i], m != 0);
    ForEachCopy<F32ToF16>(fromFloats, [&](F32ToF16 core) {
      for (const auto & c : cases)
        EXPECT_EQ((One<float, uint16_t>(core, FloatOfBits(c.bits), m)), m ? c.nearest : c.truncated)
          << std::hex << c.bits << " m " << m;
      std::vector<uint16_t> all(input.size());
      core(input.data(), all.data(), static_cast<int32_t>(all.size()), m);
      // Only the first mismatch is reported, so one wrong rule does not give thousands of
      // failures.
      for (size_t i = 0; i < all.size(); ++i)
        if (all[i] != expected[i]) {
          ADD_FAILURE() << std::hex << BitsOf(input[i]) << " gives " << all[i] << ", expected " << expected[i];
          break;
        }
      ExpectElementwise<float, uint16_t>(input, expected, [&](const float * s, uint16_t * d, int32_t n) {
        core(s, d, n, m);
      });
    });
  }
}

TEST(HalfConversions, HalvesToScaledIntegersSaturate)
{
  const struct
  {
    uint16_t h;
    int32_t a;
    int16_t nearest;
    int16_t truncated;
  } cases[] = { { 0x7C00, -14, 32767, 32767 }, { 0x7C00, 40, 32767, 32767 }, { 0xFC00, 3, -32768, -32768 },
                { 0xFC00, 17, -32768, -32768 }, { 0x7E00, 0, 0, 0 }, { 0xFD01, -5, 0, 0 },
                { 0x7800, 0, 32767, 32767 }, { 0xF800, 0, -32768, -32768 }, { 0x3C00, -14, 16384, 16384 },
                { 0x3C00, 1, 0, 0 }, { 0x3E00, 0, 2, 1 }, { 0x7BFF, 17, 0, 0 }, { 0x0001, -40, 32767, 32767 },
                { 0x0000, -40, 0, 0 }, { 0x7BFF, INT32_MIN, 32767, 32767 }, { 0xBBFF, INT32_MAX, 0, 0 } };
  const std::vector<uint16_t> halves = EveryHalf();
  for (int32_t m : { 0, 1 }) {
    // The shifts range from -16, which saturates most halves, to 30, which takes all of them to
    // zero.
    for (int32_t a : { -16, -3, 0, 1, 2, 9, 16, 17, 30 }) {
      std::vector<int16_t> expected(halves.size());
      for (size_t i = 0; i < halves.size(); ++i) {
        const double v = HalfValue(halves[i]);
        // NaN patterns are expected as 0.
        expected[i] = static_cast<int16_t>(std::isnan(v) ? 0 : ScaledExpectation(v, m, a));
      }
      ForEachCopy<F16ToI16>(toIntegers, [&](F16ToI16 core) {
        std::vector<int16_t> all(halves.size());
        core(halves.data(), all.data(), static_cast<int32_t>(all.size()), m, a);
        EXPECT_EQ(all, expected) << "m " << m << " a " << a;
      });
    }
    ForEachCopy<F16ToI16>(toIntegers, [&](F16ToI16 core) {
      for (const auto & c : cases)
        EXPECT_EQ((One<uint16_t, int16_t>(core, c.h, m, c.a)), m ? c.nearest : c.truncated)
          << std::hex << c.h << std::dec << " a " << c.a << " m " << m;
    });
  }
  std::vector<int16_t> expected(halves.size());
  for (size_t i = 0; i < halves.size(); ++i)
    expected[i] = static_cast<int16_t>(std::isnan(HalfValue(halves[i])) ? 0 : ScaledExpectation(HalfValue(halves[i]), 1, 4));
  ForEachCopy<F16ToI16>(toIntegers, [&](F16ToI16 core) {
    ExpectElementwise<uint16_t, int16_t>(halves, expected, [&](const uint16_t * s, int16_t * d, int32_t n) {
      core(s, d, n, 1, 4);
    });
  });
}
