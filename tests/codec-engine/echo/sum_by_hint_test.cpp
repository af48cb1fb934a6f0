// The canceller's float sums in their five named copies.
#include "codec-engine/echo/sums/sum_by_hint.h"
#include "codec-engine/vector/reductions/sums.h"
#include "codec-engine/vector/vector_checks.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace vector_test;

namespace {

// Element j of the k-th whole group of eight to sum (j - k) mod 8, the rest
// to sum (-K) mod 8, then the pairwise combination.
double EightSums(const std::vector<float> & x)
{
  // groups counts whole groups of eight; elements past 8 * groups form the tail, which all goes to
  // one partial sum.
  const int n = static_cast<int>(x.size()), groups = n / 8;
  double s[8] = {};
  for (int i = 0; i < n; ++i)
    s[(i < 8 * groups ? (i % 8) - i / 8 : -groups) & 7] += x[i];
  double u[8];
  for (int i = 0; i < 8; ++i)
    u[i] = s[(i - groups) & 7];
  // The kernels must pair the partial sums in exactly this order, because EXPECT_EQ compares the
  // doubles bit for bit.
  return ((u[7] + u[3]) + (u[5] + u[1])) + ((u[6] + u[2]) + (u[4] + u[0]));
}

// The seed is fixed, so runs repeat. About one value in seven is scaled down by 1e-6, and the mix
// of magnitudes makes the rounding depend on the order of the additions.
std::vector<float> Values(int n, uint32_t seed)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> value(-1e4f, 1e4f);
  std::vector<float> x(n);
  for (float & v : x)
    v = value(rng) * (rng() % 7 == 0 ? 1e-6f : 1.0f);
  return x;
}

} // namespace

TEST(EcSumByHint, HintOneIsTheFastSumOtherHintsTheEightSums)
{
  using Sum = double (*)(const float *, int32_t, int32_t);
  const std::vector<NamedCopy<Sum>> copies = { SIMD_COPIES(SumF32ByHint) };
  ForEachCopy<Sum>(copies, [](Sum sum) {
    // The lengths sit below, at and just past multiples of eight, so the tail handling is
    // exercised.
    for (int n : { 1, 3, 7, 8, 9, 16, 61, 256, 1001 }) {
      const std::vector<float> x = Values(n, 17 + n);
      // Hints 0, 2 and -1 all take the eight-sum path; only hint 1 differs.
      for (int hint : { 0, 2, -1 })
        EXPECT_EQ(sum(x.data(), n, hint), EightSums(x)) << n << " " << hint;
      // Hint 1 must give exactly the SSE2 core's result in every copy.
      EXPECT_EQ(sum(x.data(), n, 1), SumF32ByHintCore_Sse2(x.data(), n)) << n;
    }
    // Below eight elements everything goes to one sum, left to right.
    const float small[5] = { 1e8f, 1.0f, -1e8f, 1.0f, 0.5f };
    // In double arithmetic this is ((1e8 + 1) - 1e8) + 1 + 0.5 = 2.5 exactly.
    EXPECT_EQ(sum(small, 5, 0), (((1e8 + 1.0) - 1e8) + 1.0) + 0.5);
  });
}

TEST(EcSumByHint, ComplexSumsInFixedPartialSums)
{
  using Sum = void (*)(const float *, int32_t, double *);
  const std::vector<NamedCopy<Sum>> copies = { SIMD_COPIES(SumCplxF32Accum8) };
  ForEachCopy<Sum>(copies, [](Sum sum) {
    for (int n : { 1, 3, 4, 5, 11, 64 }) {
      // There are 2n floats, which hold n interleaved complex values.
      const std::vector<float> x = Values(2 * n, 5 + n);
      double s[8] = {};
      // The first 4 * (n / 4) complex values (8 * (n / 4) floats) spread over eight partials by
      // float index, so even slots hold real parts and odd slots hold imaginary parts.
      for (int i = 0; i < 8 * (n / 4); ++i)
        s[i % 8] += x[i];
      double re = (s[2] + s[6]) + (s[0] + s[4]), im = (s[3] + s[7]) + (s[1] + s[5]);
      // The leftover complex values are added one by one. For n = 11, values 8 to 10 are added
      // after the partials are combined.
      for (int i = 4 * (n / 4); i < n; ++i) {
        re += x[2 * i];
        im += x[2 * i + 1];
      }
      double out[2] = {};
      sum(x.data(), n, out);
      EXPECT_EQ(out[0], re) << n;
      EXPECT_EQ(out[1], im) << n;
    }
  });
}
