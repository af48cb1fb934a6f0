#include "codec-engine/core/fp_control.h"
#include "codec-engine/filter/test_values.h"
#include "codec-engine/vector/reductions/dot_products.h"
#include "codec-engine/vector/vector_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vector_test;

namespace {

typedef void (*FloatDot)(const float *, const float *, int32_t, float *);
typedef void (*WideDot)(const float *, const float *, int32_t, double *);
typedef void (*WordDot)(const int16_t *, const int16_t *, int32_t, int64_t *);
typedef void (*ScaledDot)(const int16_t *, const int32_t *, int32_t, int32_t *, const double *);

// The exact sums of a real or complex a with a complex b, and the sum of the
// magnitudes of their terms (the scale of the rounding error).
struct ComplexSum
{
  double re = 0.0, im = 0.0, magnitude = 0.0;
};

ComplexSum Exact(const std::vector<float> & a, const std::vector<float> & b, int32_t n, bool complexA)
{
  ComplexSum s;
  for (int32_t i = 0; i < n; ++i) {
    const double ar = complexA ? a[2 * i] : a[i], ai = complexA ? a[2 * i + 1] : 0.0;
    const double br = b[2 * i], bi = b[2 * i + 1];
    s.re += ar * br - ai * bi;
    s.im += ar * bi + ai * br;
    s.magnitude += std::fabs(ar * br) + std::fabs(ai * bi) + std::fabs(ar * bi) + std::fabs(ai * br);
  }
  return s;
}

// Runs the core on the first n elements of a and b at every pair of
// offsets that chooses a different path, and hands each result to check.
template <class Out, class Core>
void AtEveryOffset(Core core, const std::vector<float> & a, const std::vector<float> & b, int32_t n, bool complexA,
                   const std::function<void(const Out *)> & check)
{
  const int32_t aCount = complexA ? 2 * n : n;
  for (size_t oa : { size_t(0), size_t(4), size_t(8), size_t(12), size_t(2) }) {
    for (size_t ob : { size_t(0), size_t(4), size_t(8), size_t(12), size_t(2) }) {
      GuardedArray<float> ga(aCount, oa), gb(2 * n, ob);
      ga.Assign(std::vector<float>(a.begin(), a.begin() + aCount));
      gb.Assign(std::vector<float>(b.begin(), b.begin() + 2 * n));
      Out out[2];
      Checked([&] { core(ga.data(), gb.data(), n, out); });
      SCOPED_TRACE("n " + std::to_string(n) + " offsets " + std::to_string(oa) + ", " + std::to_string(ob));
      check(out);
      EXPECT_TRUE(ga.CanariesIntact() && gb.CanariesIntact());
    }
  }
}

} // namespace

TEST(ComplexDotProducts, SinglePrecisionSumsStayNearTheExactSum)
{
  const std::vector<float> a = Noise(2000, 51), b = Noise(2000, 52);
  const NamedCopy<FloatDot> copies[] = {
    { "DotProductF32CplxF32Core_Sse2", DotProductF32CplxF32Core_Sse2, 1 },
    { "DotProductF32CplxF32Core_Sse3", DotProductF32CplxF32Core_Sse3, 2 },
    { "DotProductCplxF32Core_Sse2", DotProductCplxF32Core_Sse2, 1 },
  };
  for (const NamedCopy<FloatDot> & copy : copies) {
    if (!HostRunsSlot(copy.slot))
      continue;
    SCOPED_TRACE(copy.name);
    const bool complexA = std::string(copy.name).find("CplxF32Core") == 10;
    for (int32_t n : TestLengths()) {
      const ComplexSum exact = Exact(a, b, n, complexA);
      const double bound = (n + 4) * std::ldexp(exact.magnitude, -24);
      AtEveryOffset<float>(copy.core, a, b, n, complexA, [&](const float * out) {
        EXPECT_NEAR(out[0], exact.re, bound);
        EXPECT_NEAR(out[1], exact.im, bound);
      });
    }
  }
}

// Each accumulator of the real-by-complex sums is pinned by a large pair
// that cancels within one accumulator and absorbs a 1 across two.
TEST(ComplexDotProducts, RealByComplexAccumulatorsFollowTheAddresses)
{
  const float big = 33554432.0f;  // 2^25: big + 1 loses the 1 in single precision
  // Element 0 is big, element k is -big, the last one is 1 (past every block);
  // the 1 survives only where element k went to the accumulator of element 0.
  struct Case
  {
    FloatDot core;
    int slot;
    size_t offsetB;
    int32_t k;
    float expected;
    int32_t n = 25;
  } cases[] = {
    // Slot 2, b aligned: blocks of 12, pairs alternately to A and B.
    { DotProductF32CplxF32Core_Sse3, 2, 0, 4, 1.0f }, { DotProductF32CplxF32Core_Sse3, 2, 0, 2, 0.0f },
    // b at 8 past 16: element 0 alone to A, then blocks from element 1.
    { DotProductF32CplxF32Core_Sse3, 2, 8, 5, 1.0f, 26 }, { DotProductF32CplxF32Core_Sse3, 2, 8, 3, 0.0f, 26 },
    // b misaligned: blocks of 6 (A B A) by their own count.
    { DotProductF32CplxF32Core_Sse3, 2, 4, 6, 1.0f }, { DotProductF32CplxF32Core_Sse3, 2, 4, 8, 0.0f },
    // Slot 1: four accumulators over blocks of 8, or two over blocks of 4.
    { DotProductF32CplxF32Core_Sse2, 1, 0, 8, 1.0f }, { DotProductF32CplxF32Core_Sse2, 1, 0, 4, 0.0f },
    { DotProductF32CplxF32Core_Sse2, 1, 4, 4, 1.0f }, { DotProductF32CplxF32Core_Sse2, 1, 4, 2, 0.0f },
  };
  for (const Case & c : cases) {
    if (!HostRunsSlot(c.slot))
      continue;
    const int32_t n = c.n;
    GuardedArray<float> a(n, 0), b(2 * n, c.offsetB);
    for (int32_t i = 0; i < n; ++i)
      a.Set(i, i == 0 ? big : i == c.k ? -big : i == n - 1 ? 1.0f : 0.0f);
    for (int32_t i = 0; i < 2 * n; ++i)
      b.Set(i, 1.0f);
    float out[2];
    Checked([&] { c.core(a.data(), b.data(), n, out); });
    EXPECT_EQ(out[0], c.expected) << "slot " << c.slot << " offset " << c.offsetB << " k " << c.k;
    EXPECT_EQ(out[1], c.expected);
  }
}

TEST(ComplexDotProducts, DoubleSumsOfExactProducts)
{
  const std::vector<float> a = Noise(2000, 53), b = Noise(2000, 54);
  const std::vector<NamedCopy<WideDot>> realByComplex = { { "DotProductF32CplxF32ToF64Core_Ssse3", DotProductF32CplxF32ToF64Core_Ssse3, 3 },
                                                          { "DotProductF32CplxF32ToF64Core_Sse41", DotProductF32CplxF32ToF64Core_Sse41, 4 },
                                                          { "DotProductF32CplxF32ToF64Core_Avx", DotProductF32CplxF32ToF64Core_Avx, 5 } };
  const std::vector<NamedCopy<WideDot>> complexByComplex = { { "DotProductCplxF32ToF64Core_Ssse3", DotProductCplxF32ToF64Core_Ssse3, 3 },
                                                             { "DotProductCplxF32ToF64Core_Sse41", DotProductCplxF32ToF64Core_Sse41, 4 },
                                                             { "DotProductCplxF32ToF64Core_Avx", DotProductCplxF32ToF64Core_Avx, 5 } };
  for (bool complexA : { false, true }) {
    ForEachCopy<WideDot>(complexA ? complexByComplex : realByComplex, [&](WideDot core) {
      for (int32_t n : TestLengths()) {
        const ComplexSum exact = Exact(a, b, n, complexA);
        const double bound = (n + 4) * std::ldexp(exact.magnitude, -53);
        AtEveryOffset<double>(core, a, b, n, complexA, [&](const double * out) {
          EXPECT_NEAR(out[0], exact.re, bound);
          EXPECT_NEAR(out[1], exact.im, bound);
        });
      }
    });
  }
  ForEachCopy<WideDot>(complexByComplex, [&](WideDot core) {
    const float i[2] = { 0.0f, 1.0f };
    double out[2];
    core(i, i, 1, out);
    EXPECT_EQ(out[0], -1.0);
    EXPECT_EQ(BitsOf(out[1]), 0u);
  });
}

TEST(ComplexDotProducts, WordSumsAreExact)
{
  const std::vector<int16_t> a = RandomIntegers<int16_t>(2000, 55), b = RandomIntegers<int16_t>(2000, 56);
  const std::vector<NamedCopy<WordDot>> realByComplex = { SIMD_COPIES(DotProductI16CplxI16ToI64Core) };
  const std::vector<NamedCopy<WordDot>> complexByComplex = { SIMD_COPIES(DotProductCplxI16ToI64Core) };
  for (bool complexA : { false, true }) {
    ForEachCopy<WordDot>(complexA ? complexByComplex : realByComplex, [&](WordDot core) {
      for (int32_t n : TestLengths()) {
        int64_t re = 0, im = 0;
        for (int32_t i = 0; i < n; ++i) {
          const int64_t ar = complexA ? a[2 * i] : a[i], ai = complexA ? a[2 * i + 1] : 0;
          re += ar * b[2 * i] - ai * b[2 * i + 1];
          im += ar * b[2 * i + 1] + ai * b[2 * i];
        }
        for (size_t oa : { size_t(0), size_t(2), size_t(6), size_t(1) }) {
          GuardedArray<int16_t> ga(complexA ? 2 * n : n, oa), gb(2 * n, (oa * 3) % 16);
          ga.Assign(std::vector<int16_t>(a.begin(), a.begin() + (complexA ? 2 * n : n)));
          gb.Assign(std::vector<int16_t>(b.begin(), b.begin() + 2 * n));
          int64_t out[2];
          core(ga.data(), gb.data(), n, out);
          ASSERT_EQ(out[0], re) << "n " << n << " offset " << oa;
          ASSERT_EQ(out[1], im) << "n " << n << " offset " << oa;
        }
      }
      // Every value -32768: the pair sums that would overflow 32 bits.
      const int32_t n = 1000;
      const std::vector<int16_t> lowest(2 * n, INT16_MIN);
      int64_t out[2];
      core(lowest.data(), lowest.data(), n, out);
      EXPECT_EQ(out[0], complexA ? 0 : int64_t(n) << 30);
      EXPECT_EQ(out[1], (complexA ? 2 : 1) * (int64_t(n) << 30));
    });
  }
}

TEST(ComplexDotProducts, ScaledWordLongSumRoundsToNearestEvenUnderAnyMode)
{
  if (!HostRunsSlot(1))
    return;
  auto run = [](const std::vector<int16_t> & a, const std::vector<int32_t> & b, double factor) {
    int32_t out = 0x55555555;
    DotProductI16I32ScaledToI32Core_Sse2(a.data(), b.data(), static_cast<int32_t>(a.size()), &out, &factor);
    return out;
  };
  EXPECT_EQ(run({ 1, 2 }, { 1, 1 }, 0.5), 2);
  EXPECT_EQ(run({ 1, 2 }, { 1, 1 }, 1e10), INT32_MAX);
  EXPECT_EQ(run({ -1, -2 }, { 1, 1 }, 0.5), -2);
  EXPECT_EQ(run({ -1, -2 }, { 1, 1 }, 1e10), INT32_MIN);
  EXPECT_EQ(run({ 1 }, { 1 }, NAN), INT32_MAX);
  EXPECT_EQ(run({ 5, 2 }, { 1, 1 }, 0.5), 4);
  {
    // Toward zero on entry: the sum still rounds to nearest, and the mode
    // is the caller's again afterwards.
    SetMxcsrBits(0x6000, 0x6000);
    const int32_t up = run({ 5, 2 }, { 1, 1 }, 0.5), down = run({ -5, -2 }, { 1, 1 }, 0.5);
    const uint32_t mode = GetMxcsr() & 0x6000;
    SetMxcsrBits(0, 0x6000);
    EXPECT_EQ(up, 4);
    EXPECT_EQ(down, -4);
    EXPECT_EQ(mode, 0x6000u);
  }
  // Sums that stay exact in double, at every alignment of both vectors.
  const std::vector<int16_t> a = RandomIntegers<int16_t>(1000, 57);
  std::vector<int32_t> b = RandomIntegers<int32_t>(1000, 58);
  for (int32_t & x : b)
    x >>= 12;
  for (int32_t n : TestLengths()) {
    int64_t exact = 0;
    for (int32_t i = 0; i < n; ++i)
      exact += int64_t(a[i]) * b[i];
    const double factor = 1.0 / 1024.0;
    const double expected = std::nearbyint(std::ldexp(static_cast<double>(exact), -10));
    for (size_t oa : { size_t(0), size_t(2), size_t(6) }) {
      for (size_t ob : VectorOffsets(4)) {
        GuardedArray<int16_t> ga(n, oa);
        GuardedArray<int32_t> gb(n, ob);
        ga.Assign(std::vector<int16_t>(a.begin(), a.begin() + n));
        gb.Assign(std::vector<int32_t>(b.begin(), b.begin() + n));
        int32_t out;
        Checked([&] { DotProductI16I32ScaledToI32Core_Sse2(ga.data(), gb.data(), n, &out, &factor); });
        ASSERT_EQ(out, expected) << "n " << n << " offsets " << oa << ", " << ob;
      }
    }
  }
}
