/*
 * Checks the float and double narrowing cores with power-of-two scaling, and the integer widening
 * cores, with every SIMD copy held to the same results. ExpectNarrowCases runs hand-picked single
 * values through each copy. ExpectNarrowElementwise builds expected arrays from ScaledToInteger
 * for each rounding flag m and shift s, then passes them with a binding wrapper to
 * ExpectElementwise. The expectations read m = 1 as round to nearest with ties to even, m = 0 as
 * truncation, and s as division by 2^s. NaN gives 0, and results out of range give the destination
 * type's limits. The widening checks compare against plain C++ conversions, and the last test
 * repeats the scaled 16-bit widening at a length beyond 419430.
 */
#include "codec-engine/vector/conversions/conversion_cores.h"
#include "codec-engine/vector/vector_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vector_test;

namespace {

// The signature shared by the scaled narrowing cores: source, destination, element count, then the
// rounding flag m and the shift s, in the order the wrappers below pass them.
template <class Out>
using ScaleCore = void (*)(const float *, Out *, int32_t, int32_t, int32_t);

struct NarrowCase
{
  float x;
  int32_t expected;
};

// Each case goes in as a one-element array with shift 0 and the given m, through every copy.
template <class Out>
void ExpectNarrowCases(const std::vector<NamedCopy<ScaleCore<Out>>> & copies, int32_t m,
                       std::initializer_list<NarrowCase> cases)
{
  ForEachCopy<ScaleCore<Out>>(copies, [&](ScaleCore<Out> core) {
    for (const NarrowCase & c : cases) {
      // 0x55 is none of the expected values, so a core that leaves y unwritten fails the
      // comparison.
      Out y = 0x55;
      Checked([&] { core(&c.x, &y, 1, m, 0); });
      EXPECT_EQ(y, c.expected) << c.x << " m " << m;
    }
  });
}

template <class Out>
void ExpectNarrowElementwise(const std::vector<NamedCopy<ScaleCore<Out>>> & copies, const std::vector<float> & input)
{
  for (int32_t m : { 0, 1 }) {
    for (int32_t s : { 0, 3, -2 }) {
      SCOPED_TRACE("m " + std::to_string(m) + " s " + std::to_string(s));
      std::vector<Out> expected(input.size());
      // The reference is clamped to Out's limits before the cast, so the cast itself never wraps.
      for (size_t i = 0; i < input.size(); ++i)
        expected[i] = static_cast<Out>(ScaledToInteger(input[i], m, s, std::numeric_limits<Out>::min(),
                                                       std::numeric_limits<Out>::max()));
      ForEachCopy<ScaleCore<Out>>(copies, [&](ScaleCore<Out> core) {
        // The wrapper fixes m and s, so ExpectElementwise sees the plain (input, output, count)
        // shape.
        ExpectElementwise<float, Out>(input, expected, [&](const float * x, Out * y, int32_t n) { core(x, y, n, m, s); });
      });
    }
  }
}

// Floats spread over the 8-bit and 16-bit ranges and beyond, halves
// included, with the specials of MixedFloats.
std::vector<float> NarrowingInputs(float range)
{
  std::vector<float> input = MixedFloats(1000, 17);
  // Even indexes are replaced and odd ones keep MixedFloats' values. With range 200, i = 0 gives
  // (0 % 4096) - 1024 = -1024, and -1024 * 200 / 2048 = -100. The top value, 3071, gives about
  // 299.9, so the inputs pass both ends of an 8-bit range.
  for (size_t i = 0; i < input.size(); i += 2)
    input[i] = static_cast<float>(static_cast<int>(i * 2654435761u % 4096) - 1024) * range / 2048.0f;
  return input;
}

} // namespace

TEST(FurtherConversions, NarrowScaledConversionsSaturateAtTheirRanges)
{
  const float nan = FloatOfBits(0x7FC00000);
  const std::vector<NamedCopy<ScaleCore<int8_t>>> toS8 = { SIMD_COPIES(ConvertF32ToS8ScaleCore) };
  const std::vector<NamedCopy<ScaleCore<uint8_t>>> toU8 = { SIMD_COPIES(ConvertF32ToU8ScaleCore) };
  const std::vector<NamedCopy<ScaleCore<uint16_t>>> toU16 = { SIMD_COPIES(ConvertF32ToU16ScaleCore) };
  // With m = 1, 126.5 is a tie and goes to the even 126. 127.6 rounds to 128 and saturates to 127,
  // and -128.4 rounds to -128, which still fits.
  ExpectNarrowCases<int8_t>(toS8, 1, { { 126.5f, 126 }, { 127.6f, 127 }, { 300.0f, 127 }, { -128.4f, -128 },
                                       { -200.0f, -128 }, { INFINITY, 127 }, { -INFINITY, -128 }, { nan, 0 } });
  // With m = 0, truncation takes -0.9 to 0 and 255.9 to 255 rather than rounding them.
  ExpectNarrowCases<uint8_t>(toU8, 0, { { -0.9f, 0 }, { -5.0f, 0 }, { 255.9f, 255 }, { 1000.0f, 255 },
                                        { INFINITY, 255 }, { -INFINITY, 0 }, { nan, 0 } });
  // With m = 1, the ties 0.5, 1.5 and 65534.5 go to 0, 2 and 65534. 65535.4 rounds down to the top
  // value, and both signs of NaN give 0.
  ExpectNarrowCases<uint16_t>(toU16, 1, { { -1.0f, 0 }, { 0.5f, 0 }, { 1.5f, 2 }, { 65534.5f, 65534 },
                                          { 65535.4f, 65535 }, { 70000.0f, 65535 }, { 3.0e9f, 65535 },
                                          { INFINITY, 65535 }, { -INFINITY, 0 }, { nan, 0 }, { -nan, 0 } });
  // The ranges put the inputs past the destination limits on both sides: 300 gives -150 to about
  // 450 for uint8_t, and 80000 gives -40000 to about 119961 for uint16_t.
  ExpectNarrowElementwise<int8_t>(toS8, NarrowingInputs(200.0f));
  ExpectNarrowElementwise<uint8_t>(toU8, NarrowingInputs(300.0f));
  ExpectNarrowElementwise<uint16_t>(toU16, NarrowingInputs(80000.0f));
}

TEST(FurtherConversions, DoublesToI32SaturateAndZeroNaNs)
{
  typedef void (*Core)(const double *, int32_t *, int32_t, int32_t, int32_t);
  const std::vector<NamedCopy<Core>> copies = { SIMD_COPIES(ConvertF64ToI32ScaleCore) };
  const struct
  {
    double x;
    int32_t s;
    int32_t expected;
  } cases[] = { { 2147483646.5, 0, 2147483646 }, { 2147483647.4, 0, INT32_MAX }, { 2147483647.6, 0, INT32_MAX },
                { 1.0e10, 0, INT32_MAX }, { -2147483648.4, 0, INT32_MIN }, { -1.0e10, 0, INT32_MIN },
                { NAN, 0, 0 }, { -NAN, 3, 0 }, { 1.0, -40, INT32_MAX }, { -INFINITY, 0, INT32_MIN }, { 5.0, 1, 2 } };
  ForEachCopy<Core>(copies, [&](Core core) {
    for (const auto & c : cases) {
      int32_t y = 0x55555555;
      Checked([&] { core(&c.x, &y, 1, 1, c.s); });
      EXPECT_EQ(y, c.expected) << c.x << " s " << c.s;
    }
  });
  std::mt19937 random(23);
  // ±3e9 lies beyond both int32 limits, so the random inputs include saturating values.
  std::uniform_real_distribution<double> any(-3.0e9, 3.0e9);
  std::vector<double> input(1000);
  for (size_t i = 0; i < input.size(); ++i)
    input[i] = i % 7 == 0 ? std::nearbyint(any(random)) + 0.5 : i % 13 == 0 ? NAN : any(random);
  for (int32_t m : { 0, 1 }) {
    for (int32_t s : { 0, 5 }) {
      std::vector<int32_t> expected(input.size());
      for (size_t i = 0; i < input.size(); ++i)
        expected[i] = static_cast<int32_t>(ScaledToInteger(input[i], m, s, INT32_MIN, INT32_MAX));
      ForEachCopy<Core>(copies, [&](Core core) {
        ExpectElementwise<double, int32_t>(input, expected, [&](const double * x, int32_t * y, int32_t n) {
          core(x, y, n, m, s);
        });
      });
    }
  }
}

TEST(FurtherConversions, WideningLoopsAreExact)
{
  const std::vector<int8_t> bytes = RandomIntegers<int8_t>(1000, 31);
  const std::vector<uint8_t> unsignedBytes = RandomIntegers<uint8_t>(1000, 32);
  const std::vector<uint16_t> words = RandomIntegers<uint16_t>(1000, 33);
  const std::vector<int32_t> longs = RandomIntegers<int32_t>(1000, 34);
  const std::vector<int16_t> shorts = RandomIntegers<int16_t>(1000, 35);
  typedef void (*S8ToF32)(const int8_t *, float *, int32_t);
  typedef void (*U8ToF32)(const uint8_t *, float *, int32_t);
  typedef void (*U16ToF32)(const uint16_t *, float *, int32_t);
  typedef void (*I32ToF64)(const int32_t *, double *, int32_t);
  typedef void (*I16ToF64)(const int16_t *, double *, int32_t);
  // The range constructor converts each integer exactly, since float holds every 8- and 16-bit
  // integer and double every 32-bit one.
  ForEachCopy<S8ToF32>({ SIMD_COPIES(ConvertS8ToF32Core) }, [&](S8ToF32 core) {
    ExpectElementwise<int8_t, float>(bytes, std::vector<float>(bytes.begin(), bytes.end()), core);
  });
  ForEachCopy<U8ToF32>({ SIMD_COPIES(ConvertU8ToF32Core) }, [&](U8ToF32 core) {
    ExpectElementwise<uint8_t, float>(unsignedBytes, std::vector<float>(unsignedBytes.begin(), unsignedBytes.end()), core);
  });
  ForEachCopy<U16ToF32>({ SIMD_COPIES(ConvertU16ToF32Core) }, [&](U16ToF32 core) {
    ExpectElementwise<uint16_t, float>(words, std::vector<float>(words.begin(), words.end()), core);
  });
  ForEachCopy<I32ToF64>({ SIMD_COPIES(ConvertI32ToF64Core) }, [&](I32ToF64 core) {
    ExpectElementwise<int32_t, double>(longs, std::vector<double>(longs.begin(), longs.end()), core);
  });
  ForEachCopy<I16ToF64>({ SIMD_COPIES(ConvertI16ToF64Core) }, [&](I16ToF64 core) {
    ExpectElementwise<int16_t, double>(shorts, std::vector<double>(shorts.begin(), shorts.end()), core);
  });

  typedef void (*Scaled)(const int16_t *, double *, int32_t, const double *);
  // With 2^-15 every product is exact. With 0.1 each core must round the product exactly as the
  // one double multiply of the reference does.
  for (double factor : { std::ldexp(1.0, -15), 0.1 }) {
    std::vector<double> expected(shorts.size());
    for (size_t i = 0; i < shorts.size(); ++i)
      expected[i] = shorts[i] * factor;
    ForEachCopy<Scaled>({ SIMD_COPIES(ConvertI16ToF64ScaleCore) }, [&](Scaled core) {
      ExpectElementwise<int16_t, double>(shorts, expected, [&](const int16_t * s, double * d, int32_t n) {
        core(s, d, n, &factor);
      });
      const int16_t lowest = INT16_MIN;
      double one;
      // INT16_MIN times 2^-15 is exactly -1.0. The check runs only for that factor, since 0.1 is
      // not below 0.01.
      core(&lowest, &one, 1, &factor);
      if (factor < 0.01) {
        EXPECT_EQ(one, -1.0);
      }
    });
  }
}

// Past the streaming threshold of every copy the doubles are the same.
TEST(FurtherConversions, StreamedWordWideningGivesTheSameDoubles)
{
  typedef void (*Scaled)(const int16_t *, double *, int32_t, const double *);
  const int32_t n = 419430 + 40;
  const std::vector<int16_t> shorts = RandomIntegers<int16_t>(n, 36);
  const double factor = 0.1;
  ForEachCopy<Scaled>({ SIMD_COPIES(ConvertI16ToF64ScaleCore) }, [&](Scaled core) {
    GuardedArray<double> dst(n, 8);
    Checked([&] { core(shorts.data(), dst.data(), n, &factor); });
    const std::vector<double> out = dst.Values();
    // FAIL returns from this lambda, so a copy stops at its first wrong element and skips the
    // canary check.
    for (int32_t i = 0; i < n; ++i)
      if (out[i] != shorts[i] * factor)
        FAIL() << "element " << i;
    EXPECT_TRUE(dst.CanariesIntact());
  });
}
