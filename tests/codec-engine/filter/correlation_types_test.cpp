// The direct cross-correlation kernels for doubles, complex floats, complex
// doubles and 16-bit inputs: every region kernel against exact sums, with
// the conjugate on the operand from src1, inputs flush against guard pages
// and outputs between canaries.
#include "codec-engine/harness/harness.h"
#include "codec-engine/correlation/cross_correlation.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <complex>
#include <random>
#include <vector>

using namespace engine_test;

namespace {

typedef std::complex<double> Z;

enum Kind
{
  Main,
  Head,
  MidSrc2Longer,
  MidSrc1Longer
};

// One element type: its kernels by kind (slot 1, and slot 2 where it has
// copies) and how its values are stored.
template <class In, class Out, int parts>
struct TypeCase
{
  typedef void (*KernelFn)(const In *, const In *, int32_t, Out *, int32_t);
  const char * name;
  KernelFn kernels[4][2];
  double epsilon;   // of the sums' precision

  static constexpr int partCount = parts;
};

typedef TypeCase<double, double, 1> F64Case;
typedef TypeCase<float, float, 2> ComplexF32Case;
typedef TypeCase<double, double, 2> ComplexF64Case;
typedef TypeCase<int16_t, float, 1> I16Case;

const F64Case f64 = { "F64",
                      { { CrossCorrDirectMainF64_Sse2, nullptr },
                        { CrossCorrDirectHeadF64_Sse2, nullptr },
                        { CrossCorrDirectMidSrc2LongerF64_Sse2, nullptr },
                        { CrossCorrDirectMidSrc1LongerF64_Sse2, nullptr } },
                      ldexp(1.0, -52) };
const ComplexF32Case complexF32 = { "ComplexF32",
                                    { { CrossCorrDirectMainComplexF32_Sse2, CrossCorrDirectMainComplexF32_Sse3 },
                                      { CrossCorrDirectHeadComplexF32_Sse2, CrossCorrDirectHeadComplexF32_Sse3 },
                                      { CrossCorrDirectMidSrc2LongerComplexF32_Sse2, nullptr },
                                      { CrossCorrDirectMidSrc1LongerComplexF32_Sse2, nullptr } },
                                    ldexp(1.0, -23) };
const ComplexF64Case complexF64 = {
  "ComplexF64",
  { { CrossCorrDirectMainComplexF64_Sse2, CrossCorrDirectMainComplexF64_Sse3 },
    { CrossCorrDirectHeadComplexF64_Sse2, CrossCorrDirectHeadComplexF64_Sse3 },
    { CrossCorrDirectMidSrc2LongerComplexF64_Sse2, CrossCorrDirectMidSrc2LongerComplexF64_Sse3 },
    { CrossCorrDirectMidSrc1LongerComplexF64_Sse2, CrossCorrDirectMidSrc1LongerComplexF64_Sse3 } },
  ldexp(1.0, -52)
};
const I16Case i16 = { "I16ToF32",
                      { { CrossCorrDirectMainI16ToF32_Sse2, nullptr },
                        { CrossCorrDirectHeadI16ToF32_Sse2, nullptr },
                        { CrossCorrDirectMidSrc2LongerI16ToF32_Sse2, nullptr },
                        { CrossCorrDirectMidSrc1LongerI16ToF32_Sse2, nullptr } },
                      ldexp(1.0, -23) };

template <class In>
std::vector<In> RandomElements(size_t values, uint32_t seed)
{
  std::mt19937 generator(seed);
  std::vector<In> v(values);
  if constexpr (sizeof(In) == 2) {
    std::uniform_int_distribution<int> d(-32768, 32767);
    for (In & x : v)
      x = static_cast<In>(d(generator));
  } else {
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    for (In & x : v)
      x = static_cast<In>(d(generator));
  }
  return v;
}

template <int parts, class In>
Z ElementOf(const In * p, int64_t index)
{
  return parts == 1 ? Z(double(p[index])) : Z(double(p[2 * index]), double(p[2 * index + 1]));
}

// Runs one kernel on random inputs flush against a guard page and checks
// every output against the exact sum within the rounding of the sums'
// precision, and that nothing around the outputs is written.
template <class In, class Out, int parts>
void Check(const TypeCase<In, Out, parts> & c, Kind kind, int copy, int32_t taps, int32_t cnt, size_t outOffset,
           PageEdge edge)
{
  SCOPED_TRACE(::testing::Message() << c.name << ", kind " << kind << ", copy " << copy << ", taps " << taps
                                    << ", cnt " << cnt << ", offset " << outOffset);
  const bool middle = kind == MidSrc2Longer || kind == MidSrc1Longer;
  const int32_t slidingCount = middle ? cnt + taps - 1 : taps;
  const std::vector<In> slidingValues = RandomElements<In>(parts * slidingCount, 7 * taps + cnt);
  const std::vector<In> fixedValues = RandomElements<In>(parts * taps, 11 * taps + cnt);
  PageEdgeBytes slidingBytes(sizeof(In) * slidingValues.size() + 64, edge);
  PageEdgeBytes fixedBytes(sizeof(In) * fixedValues.size() + 64, edge);
  In * sliding = reinterpret_cast<In *>(slidingBytes.Flush(sizeof(In) * slidingValues.size()));
  In * fixed = reinterpret_cast<In *>(fixedBytes.Flush(sizeof(In) * fixedValues.size()));
  memcpy(sliding, slidingValues.data(), sizeof(In) * slidingValues.size());
  memcpy(fixed, fixedValues.data(), sizeof(In) * fixedValues.size());
  GuardedArray<Out> out(parts * cnt, outOffset);
  Out * dst = out.data();
  const In * p = kind == MidSrc1Longer ? sliding + parts * (cnt - 1) : sliding;
  Out * position = kind == Head ? dst + parts * (cnt - 1) : dst;
  c.kernels[kind][copy](p, fixed, taps, position, cnt);
  EXPECT_TRUE(out.CanariesIntact());
  for (int32_t i = 0; i < cnt; ++i) {
    Z exact;
    double magnitude = 0.0;
    const int32_t terms = middle ? taps : taps - i;
    for (int32_t j = 0; j < terms; ++j) {
      const int64_t at = kind == MidSrc1Longer ? j - i : i + j;
      Z s = ElementOf<parts>(p, at), f = ElementOf<parts>(fixed, j);
      const Z product = kind == Main || kind == MidSrc2Longer ? s * std::conj(f) : std::conj(s) * f;
      exact += product;
      magnitude += std::abs(product);
    }
    const int64_t index = kind == Head ? cnt - 1 - i : i;
    const Z got = ElementOf<parts>(out.Values().data(), index);
    const double bound = (terms + 2) * c.epsilon * magnitude + 1e-300;
    ASSERT_LE(std::abs(got - exact), bound) << "output " << i << ": " << got << " against " << exact;
  }
}

template <class In, class Out, int parts>
void CheckType(const TypeCase<In, Out, parts> & c)
{
  // Short cases (the exact path of the trailing and leading kernels), both
  // sides of their thresholds, long ones, and outputs off 16-byte boundaries.
  const int32_t shapes[][2] = { { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 4 }, { 6, 5 }, { 7, 6 }, { 7, 7 },
                                { 8, 3 }, { 13, 13 }, { 29, 17 }, { 64, 40 }, { 101, 101 } };
  for (int copy = 0; copy < 2; ++copy)
    for (Kind kind : { Main, Head, MidSrc2Longer, MidSrc1Longer }) {
      if (!c.kernels[kind][copy])
        continue;
      for (const auto & shape : shapes)
        for (size_t offset : VectorOffsets(sizeof(Out)))
          for (PageEdge edge : { PageEdge::Before, PageEdge::After })
            Check(c, kind, copy, shape[0], shape[1], offset, edge);
      // The middle kernels take any count, above the taps too.
      if (kind == MidSrc2Longer || kind == MidSrc1Longer)
        Check(c, kind, copy, 3, 21, 4, PageEdge::After);
    }
}

} // namespace

TEST(CrossCorrTypes, EveryKernelGivesTheExactSumsWithinRounding)
{
  CheckType(f64);
  CheckType(complexF32);
  CheckType(complexF64);
  CheckType(i16);
}

TEST(CrossCorrTypes, TheOperandFromSrc1IsConjugated)
{
  // One tap: sliding (1, 0), fixed (0, 1) give (0, -1) where the fixed input
  // is conjugated (Main, MidSrc2Longer) and (0, 1) where the sliding one is.
  for (int copy = 0; copy < 2; ++copy)
    for (Kind kind : { Main, Head, MidSrc2Longer, MidSrc1Longer }) {
      const float s32[2] = { 1.0f, 0.0f }, f32[2] = { 0.0f, 1.0f };
      const double s64[2] = { 1.0, 0.0 }, f64v[2] = { 0.0, 1.0 };
      const float sign = kind == Main || kind == MidSrc2Longer ? -1.0f : 1.0f;
      float out32[2] = { 5.0f, 5.0f };
      double out64[2] = { 5.0, 5.0 };
      if (complexF32.kernels[kind][copy]) {
        complexF32.kernels[kind][copy](s32, f32, 1, out32, 1);
        EXPECT_EQ(out32[0], 0.0f);
        EXPECT_EQ(out32[1], sign) << kind;
        complexF32.kernels[kind][copy](f32, s32, 1, out32, 1);
        EXPECT_EQ(out32[1], -sign) << kind;
      }
      complexF64.kernels[kind][copy](s64, f64v, 1, out64, 1);
      EXPECT_EQ(out64[0], 0.0);
      EXPECT_EQ(out64[1], double(sign)) << kind;
    }
}

TEST(CrossCorrTypes, SixteenBitSumsAreExactWhereTheyFit)
{
  // Below seven taps every output is the integer sum rounded once; pairs of
  // -32768 (two products of 2^30) are summed without wrapping.
  const std::vector<int16_t> ones(40, -32768);
  for (Kind kind : { Main, Head }) {
    std::vector<float> out(6, 0.0f);
    i16.kernels[kind][0](ones.data(), ones.data(), 6, kind == Head ? out.data() + 5 : out.data(), 6);
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(out[kind == Head ? 5 - i : i], float(int64_t(6 - i) << 30)) << kind << " " << i;
  }
  for (Kind kind : { MidSrc2Longer, MidSrc1Longer }) {
    std::vector<float> out(9, 0.0f);
    i16.kernels[kind][0](kind == MidSrc1Longer ? ones.data() + 8 : ones.data(), ones.data(), 31, out.data(), 9);
    for (int i = 0; i < 9; ++i)
      EXPECT_EQ(out[i], float(int64_t(31) << 30)) << kind << " " << i;
  }
  // 7 taps: the integer sum of 1 .. 7 times 3 in every place, exact.
  std::vector<int16_t> a = { 1, 2, 3, 4, 5, 6, 7 }, b(7, 3);
  std::vector<float> out(7);
  i16.kernels[Main][0](a.data(), b.data(), 7, out.data(), 7);
  for (int i = 0; i < 7; ++i) {
    int sum = 0;
    for (int j = 0; j < 7 - i; ++j)
      sum += a[i + j] * 3;
    EXPECT_EQ(out[i], float(sum)) << i;
  }
}
