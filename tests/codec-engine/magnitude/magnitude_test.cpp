// Magnitudes of complex vectors: statuses, the generic copy's double sums
// against the SIMD copies' float sums, the group rule of the interleaved
// kernel, the element rule of the split kernel and the double kernels.
#include "codec-engine/magnitude/magnitude.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <xmmintrin.h>
#include <vector>

using namespace engine_test;

namespace {

// The refined estimate is within about 2^-21 of the root.
constexpr double RefinedBound = 5e-7;

// The bound is relative, so a root of 0 demands an exact 0.
bool Near(float actual, double root)
{
  return std::fabs(actual - root) <= RefinedBound * root;
}

std::vector<float> RandomFloats(size_t n, uint32_t seed)
{
  // A fixed seed keeps the values the same on every run.
  std::mt19937 generator(seed);
  std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
  std::vector<float> v(n);
  for (float & x : v)
    x = value(generator);
  return v;
}

// The sum of squares rounded as the SIMD kernels round it.
float FloatSum(float re, float im)
{
  // Storing through volatile floats rounds each square and the sum to single precision separately,
  // rather than in one fused or wider step.
  volatile float a = re * re, b = im * im;
  volatile float s = a + b;
  return s;
}

} // namespace

TEST(Magnitude, StatusesAndTheCopiesEdgeValues)
{
  // The lambda runs once per slot; slot 0 is the generic copy and every other slot a SIMD one.
  ForEachSlot([](int slot) {
    const bool simd = slot != 0;
    // Five pairs: (0, 0), (1e20, 0), (1e-30, 0), (NaN, 1) and (3, 4).
    const float src[10] = { 0, 0, 1e20f, 0, 1e-30f, 0, NAN, 1, 3, 4 };
    float dst[5] = { 7, 7, 7, 7, 7 };
    EXPECT_EQ(MagnitudeComplexF32(nullptr, dst, 5), EngineNullPointer);
    // Both the pointer and the length are bad here, and the pointer error wins.
    EXPECT_EQ(MagnitudeComplexF32(src, nullptr, -5), EngineNullPointer);
    EXPECT_EQ(MagnitudeComplexF32(src, dst, 0), EngineBadLength);
    EXPECT_EQ(MagnitudeComplexF32(src, dst, -5), EngineBadLength);
    // None of the refused calls wrote to dst.
    EXPECT_EQ(dst[0], 7.0f);
    // Checked also fails the test if the call leaves the x87 control word changed.
    ASSERT_EQ(Checked([&] { return MagnitudeComplexF32(src, dst, 5); }), EngineOk);
    EXPECT_EQ(dst[0], 0.0f);
    EXPECT_FALSE(std::signbit(dst[0]));
    // The squares overflow and underflow single precision in the SIMD copies.
    EXPECT_EQ(dst[1], simd ? INFINITY : 1e20f);
    EXPECT_EQ(dst[2], simd ? 0.0f : 1e-30f);
    EXPECT_TRUE(std::isnan(dst[3]));
    EXPECT_EQ(dst[4], 5.0f);
  });
}

// A group of eight with a zero sum takes correctly rounded roots for all its
// elements; without it the estimates stay within the refined bound. Leading
// elements before an aligned destination are groups of their own.
TEST(Magnitude, InterleavedGroupsOfEight)
{
  const std::vector<float> values = RandomFloats(2 * 40, 3);
  SlotOutputs outputs;
  ForEachSlot([&](int slot) {
    for (size_t offset : VectorOffsets(sizeof(float))) {
      // Lengths on both sides of the group size of eight.
      for (int32_t n : { 1, 3, 7, 8, 9, 15, 16, 21, 40 }) {
        GuardedArray<float> src(2 * size_t(n), offset), dst(size_t(n), offset);
        src.Assign(std::vector<float>(values.begin(), values.begin() + 2 * n));
        ASSERT_EQ(MagnitudeComplexF32(src.data(), dst.data(), n), EngineOk);
        EXPECT_TRUE(dst.CanariesIntact());
        for (int32_t i = 0; i < n; ++i) {
          // The root is computed in double from the float inputs as the reference.
          const double re = values[size_t(2 * i)], im = values[size_t(2 * i + 1)];
          EXPECT_TRUE(Near(dst.Get(size_t(i)), std::sqrt(re * re + im * im))) << i;
        }
        if (n == 40 && offset == 0 && slot != 0)
          outputs.Record(slot, dst.data(), sizeof(float) * size_t(n));
      }
    }
    if (slot == 0)
      return;
    // Aligned destination: element 3 of the first group is (0, 0).
    alignas(16) float group[16], out[8];
    for (int k = 0; k < 16; ++k)
      group[k] = values[size_t(k)];
    // Makes pair 3, the fourth element, (0, 0); its zero sum sends the whole group down the
    // correctly rounded path, so each result equals the root of the float sum.
    group[6] = group[7] = 0.0f;
    MagnitudeComplexF32Core_Sse2(group, out, 8);
    for (int k = 0; k < 8; ++k)
      EXPECT_EQ(out[k], std::sqrt(FloatSum(group[2 * k], group[2 * k + 1]))) << k;
  });
  EXPECT_TRUE(outputs.Identical({ 1, 2, 3, 4, 5 }));
}

// The split kernel decides element by element: a zero among its neighbours
// changes nothing, and the two sources may be exchanged.
TEST(Magnitude, SplitFloatsElementByElement)
{
  // Elements (3, 4), (0, 0) and (0, 5).
  const float re[3] = { 3, 0, 0 }, im[3] = { 4, 0, 5 };
  float out[3];
  MagnitudeSplitF32_Sse2(re, im, out, 3);
  EXPECT_TRUE(Near(out[0], 5.0));
  EXPECT_EQ(out[1], 0.0f);
  EXPECT_FALSE(std::signbit(out[1]));
  EXPECT_TRUE(Near(out[2], 5.0));
  const float tinyRe[2] = { 1e-20f, 1e20f }, tinyIm[2] = { 0, 0 };
  // 1e-20 squared is about 1e-40, a subnormal float, and its root must match the float sum
  // exactly; 1e20 squared overflows to infinity.
  MagnitudeSplitF32_Sse2(tinyRe, tinyIm, out, 2);
  EXPECT_EQ(out[0], std::sqrt(FloatSum(1e-20f, 0)));
  EXPECT_EQ(out[1], INFINITY);

  std::vector<float> a = RandomFloats(37, 5), b = RandomFloats(37, 6);
  // Element 9 becomes (0, 0) and element 20 has a NaN imaginary part.
  a[9] = b[9] = 0.0f;
  b[20] = NAN;
  std::vector<float> single(a.size());
  for (size_t i = 0; i < a.size(); ++i)
    MagnitudeSplitF32_Sse2(&a[i], &b[i], &single[i], 1);
  EXPECT_EQ(single[9], 0.0f);
  EXPECT_TRUE(std::isnan(single[20]));
  for (auto kernel : { MagnitudeSplitF32_Sse2, MagnitudeSplitF32_Sse3, MagnitudeSplitF32_Ssse3,
                       MagnitudeSplitF32_Sse41, MagnitudeSplitF32_Avx }) {
    for (size_t offset : VectorOffsets(sizeof(float))) {
      for (int32_t n : { 1, 2, 5, 8, 13, 37 }) {
        // y's offset is derived from x's (0 gives 4, 4 gives 0), so the two sources move out of
        // step with each other.
        GuardedArray<float> x(size_t(n), offset), y(size_t(n), 4 - offset % 8), dst(size_t(n), offset);
        x.Assign(std::vector<float>(a.begin(), a.begin() + n));
        y.Assign(std::vector<float>(b.begin(), b.begin() + n));
        kernel(x.data(), y.data(), dst.data(), n);
        EXPECT_TRUE(SameBytes(dst.data(), single.data(), sizeof(float) * size_t(n))) << n << " at " << offset;
        // Exchanging the sources must give identical bits.
        kernel(y.data(), x.data(), dst.data(), n);
        EXPECT_TRUE(SameBytes(dst.data(), single.data(), sizeof(float) * size_t(n))) << n << " swapped";
        EXPECT_TRUE(dst.CanariesIntact());
      }
    }
  }
}

TEST(Magnitude, DoublesAreCorrectlyRounded)
{
  // Pairs (3, 4), (1e200, 1e200) and (0, -0); 1e200 squared exceeds the largest double, so the
  // second result is infinity.
  const double pairs[6] = { 3, 4, 1e200, 1e200, 0, -0.0 };
  double out[3];
  MagnitudeComplexF64_Sse2(pairs, out, 3);
  EXPECT_EQ(out[0], 5.0);
  EXPECT_EQ(out[1], INFINITY);
  EXPECT_EQ(out[2], 0.0);
  std::mt19937 generator(11);
  std::uniform_real_distribution<double> value(-1e3, 1e3);
  std::vector<double> interleaved(2 * 19), re(19), im(19), expected(19);
  for (size_t i = 0; i < 19; ++i) {
    re[i] = interleaved[2 * i] = value(generator);
    im[i] = interleaved[2 * i + 1] = value(generator);
    // volatile rounds each square and the sum to double separately, matching the kernels' expected
    // bits.
    volatile double a = re[i] * re[i], b = im[i] * im[i];
    volatile double s = a + b;
    expected[i] = std::sqrt(s);
  }
  // Byte offsets 0 and 8, with y placed at the other one.
  for (size_t offset : { size_t(0), size_t(8) }) {
    for (int32_t n : { 1, 2, 3, 19 }) {
      GuardedArray<double> src(2 * size_t(n), offset), x(size_t(n), offset), y(size_t(n), 8 - offset),
          dst(size_t(n), offset);
      src.Assign(std::vector<double>(interleaved.begin(), interleaved.begin() + 2 * n));
      x.Assign(std::vector<double>(re.begin(), re.begin() + n));
      y.Assign(std::vector<double>(im.begin(), im.begin() + n));
      for (auto kernel : { MagnitudeComplexF64_Sse2, MagnitudeComplexF64_Ssse3, MagnitudeComplexF64_Avx }) {
        kernel(src.data(), dst.data(), n);
        EXPECT_TRUE(SameBytes(dst.data(), expected.data(), sizeof(double) * size_t(n)));
      }
      for (auto kernel : { MagnitudeSplitF64_Sse2, MagnitudeSplitF64_Sse41 }) {
        kernel(x.data(), y.data(), dst.data(), n);
        EXPECT_TRUE(SameBytes(dst.data(), expected.data(), sizeof(double) * size_t(n)));
        kernel(y.data(), x.data(), dst.data(), n);
        EXPECT_TRUE(SameBytes(dst.data(), expected.data(), sizeof(double) * size_t(n)));
      }
      EXPECT_TRUE(dst.CanariesIntact());
    }
  }
}

namespace {

// The magnitude of (re, im) times 2^-sf, rounded to nearest with ties to
// even and saturated: double precision decides every case of 16-bit parts.
int16_t ScaledReference(int16_t re, int16_t im, int32_t sf)
{
  // With parts of at most 32768 in magnitude the sum is at most 2^31, so these double products and
  // sum are exact.
  const double s = double(re) * re + double(im) * im;
  const double v = std::nearbyint(std::ldexp(std::sqrt(s), -sf));
  return int16_t(v > 32767 ? 32767 : v);
}

} // namespace

TEST(Magnitude, SixteenBitPartsRoundExactly)
{
  // Worked ties: 3 at sf 1 is 1.5 and gives 2, 5 is 2.5 and gives 2, 7 is 3.5 and gives 4, and
  // (-32768, 0) at sf 16 is 0.5 and gives 0; (-32768, -32768) at sf 1 is 46340.95/2 = 23170.48 and
  // gives 23170.
  const struct
  {
      int16_t re, im;
      int32_t sf;
      int16_t expected;
  } cases[] = {
      { 3, 4, 0, 5 }, { 3, 4, 1, 2 }, { 3, 4, -1, 10 }, { 1, 0, 1, 0 }, { 3, 0, 1, 2 },
      { 5, 0, 1, 2 }, { 7, 0, 1, 4 }, { -32768, -32768, 0, 32767 }, { -32768, -32768, 1, 23170 },
      { 1, 1, 0, 1 }, { -32768, 0, 16, 0 }, { 32767, 32767, 16, 1 }, { -32768, 0, 17, 0 },
      { 32767, 32767, 17, 0 }, { 1, 0, -15, 32767 }, { -32768, -32768, -16, 32767 }, { 0, 0, -16, 0 },
  };
  for (const auto & c : cases) {
    const int16_t pair[2] = { c.re, c.im };
    int16_t out = -1;
    MagnitudeComplexI16Scale_Sse2(pair, &out, 1, c.sf);
    EXPECT_EQ(out, c.expected) << c.re << ", " << c.im << " sf " << c.sf;
    // Also checks that the reference agrees with the hand table.
    EXPECT_EQ(out, ScaledReference(c.re, c.im, c.sf));
  }
  // Random and extreme pairs at every scale, both kernels, every alignment,
  // the split sources either way round.
  std::mt19937 generator(21);
  std::uniform_int_distribution<int> part(-32768, 32767), small(-40, 40);
  std::vector<int16_t> pairs(2 * 45), re(45), im(45);
  for (size_t i = 0; i < re.size(); ++i) {
    // Every third real part is small and every fifth imaginary part is zero.
    re[i] = int16_t(i % 3 == 0 ? small(generator) : part(generator));
    im[i] = int16_t(i % 5 == 0 ? 0 : part(generator));
  }
  // Element 7 has the largest sum, 2^31, and element 8 is (0, 0).
  re[7] = im[7] = -32768;
  re[8] = im[8] = 0;
  for (size_t i = 0; i < re.size(); ++i) {
    pairs[2 * i] = re[i];
    pairs[2 * i + 1] = im[i];
  }
  for (int32_t sf = -17; sf <= 17; ++sf) {
    std::vector<int16_t> expected(re.size());
    for (size_t i = 0; i < re.size(); ++i)
      expected[i] = ScaledReference(re[i], im[i], sf);
    for (size_t offset : VectorOffsets(sizeof(int16_t))) {
      for (int32_t n : { 1, 3, 8, 11, 45 }) {
        GuardedArray<int16_t> src(2 * size_t(n), offset), x(size_t(n), offset), y(size_t(n), 2),
            dst(size_t(n), offset);
        src.Assign(std::vector<int16_t>(pairs.begin(), pairs.begin() + 2 * n));
        x.Assign(std::vector<int16_t>(re.begin(), re.begin() + n));
        y.Assign(std::vector<int16_t>(im.begin(), im.begin() + n));
        // The interleaved kernel, then the split kernel both ways round, must each give the
        // reference bytes.
        MagnitudeComplexI16Scale_Avx(src.data(), dst.data(), n, sf);
        EXPECT_TRUE(SameBytes(dst.data(), expected.data(), 2 * size_t(n))) << "sf " << sf << " n " << n;
        MagnitudeSplitI16Scale_Sse2(x.data(), y.data(), dst.data(), n, sf);
        EXPECT_TRUE(SameBytes(dst.data(), expected.data(), 2 * size_t(n))) << "split, sf " << sf;
        MagnitudeSplitI16Scale_Sse3(y.data(), x.data(), dst.data(), n, sf);
        EXPECT_TRUE(SameBytes(dst.data(), expected.data(), 2 * size_t(n))) << "swapped, sf " << sf;
        EXPECT_TRUE(dst.CanariesIntact());
      }
    }
  }
  // As floats: the refined estimate, +0 for (0, 0), 2^31's root for the
  // pair whose sum does not fit 32 bits.
  float roots[45];
  MagnitudeComplexI16ToF32_Sse41(pairs.data(), roots, 45);
  for (size_t i = 0; i < re.size(); ++i)
    EXPECT_TRUE(Near(roots[i], std::sqrt(double(re[i]) * re[i] + double(im[i]) * im[i]))) << i;
  EXPECT_EQ(roots[8], 0.0f);
  EXPECT_TRUE(Near(roots[7], std::sqrt(2147483648.0)));
}

TEST(Magnitude, ThirtyTwoBitPartsRoundToNearestInAnyMode)
{
  const struct
  {
      // Worked cases: 5 at sf 2 is 1.25 and gives 1; (INT32_MIN, INT32_MIN) has the root
      // 3037000499.98, which is 1518500249.99 at sf 1, 0.707 at sf 32 giving 1, and 0.354 at sf 33
      // giving 0. 1 at sf -30 is 2^30, while sf -31 reaches 2^31 and saturates.
      int32_t re, im, sf, expected;
  } cases[] = {
      { 3, 4, 0, 5 }, { 3, 4, 1, 2 }, { 3, 4, -1, 10 }, { 1, 0, 1, 0 }, { 3, 0, 1, 2 }, { 7, 0, 1, 4 },
      { 5, 0, 2, 1 }, { INT32_MIN, INT32_MIN, 0, INT32_MAX }, { INT32_MIN, INT32_MIN, 1, 1518500250 },
      { INT32_MAX, 0, 0, INT32_MAX }, { INT32_MAX, 0, -1, INT32_MAX }, { 0, 0, -40, 0 }, { 0, 0, 5, 0 },
      { INT32_MIN, INT32_MIN, 32, 1 }, { INT32_MIN, INT32_MIN, 33, 0 }, { 1, 0, -31, INT32_MAX },
      { 1, 0, -30, 1073741824 }, { 1, 1, 5000, 0 }, { 1, 1, -5000, INT32_MAX },
  };
  for (auto kernel : { MagnitudeComplexI32Scale_Sse2, MagnitudeComplexI32Scale_Avx }) {
    for (const auto & c : cases) {
      const int32_t pair[2] = { c.re, c.im };
      int32_t out = -1;
      kernel(pair, &out, 1, c.sf);
      EXPECT_EQ(out, c.expected) << c.re << ", " << c.im << " sf " << c.sf;
    }
    // Pairs, a last odd element, and the caller's rounding mode kept.
    const int32_t src[6] = { 3, 0, 5, 0, 7, 0 };
    int32_t out[4] = { -1, -1, -1, -1 };
    const unsigned saved = _mm_getcsr();
    _mm_setcsr((saved & ~0x6000u) | 0x6000u);   // toward zero
    // Halves of 3, 5 and 7 are 1.5, 2.5 and 3.5; nearest-even gives 2, 2 and 4, where toward zero
    // would give 1, 2 and 3.
    kernel(src, out, 3, 1);
    // The caller's rounding mode must still be in place after the call.
    EXPECT_EQ(_mm_getcsr() & 0x6000u, 0x6000u);
    _mm_setcsr(saved);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(out[2], 4);
    // Only the three requested results are written.
    EXPECT_EQ(out[3], -1);
    kernel(src, out, 0, 0);
    // A length of 0 leaves out[0] from the previous call.
    EXPECT_EQ(out[0], 2);
  }
}
