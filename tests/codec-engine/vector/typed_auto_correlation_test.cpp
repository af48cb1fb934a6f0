#include "codec-engine/filter/test_values.h"
#include "codec-engine/vector/reductions/auto_correlation.h"
#include "codec-engine/vector/vector_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vector_test;

namespace {

// The exact lags of a real or complex (interleaved) source, and the sums
// of the magnitudes of their products.
struct Lags
{
  std::vector<double> value;      // 2 per lag for complex sources
  std::vector<double> magnitude;  // 1 per lag
};

template <class T>
Lags ExactLags(const std::vector<T> & x, int32_t n, int32_t m, bool complex)
{
  Lags lags;
  lags.value.assign((complex ? 2 : 1) * m, 0.0);
  lags.magnitude.assign(m, 0.0);
  for (int32_t lag = 0; lag < m; ++lag) {
    for (int32_t j = 0; j + lag < n; ++j) {
      if (complex) {
        const double sr = x[2 * (j + lag)], si = x[2 * (j + lag) + 1], xr = x[2 * j], xi = x[2 * j + 1];
        lags.value[2 * lag] += sr * xr;
        lags.value[2 * lag] += si * xi;
        lags.value[2 * lag + 1] += xr * si;
        lags.value[2 * lag + 1] -= xi * sr;
        lags.magnitude[lag] += std::fabs(sr * xr) + std::fabs(si * xi) + std::fabs(si * xr) + std::fabs(sr * xi);
      } else {
        lags.value[lag] += double(x[j]) * x[j + lag];
        lags.magnitude[lag] += std::fabs(double(x[j]) * x[j + lag]);
      }
    }
  }
  return lags;
}

// Every lag within the rounding of its sum (epsilon per addition), at
// every length up to 40 and 100, with lag counts on both sides of the
// routes' thresholds, source and destination on and off 16 bytes.
template <class In, class Out>
void ExpectNearTheExactLags(void (*core)(const In *, int32_t, Out *, int32_t), const std::vector<In> & x,
                            bool complex, double epsilon, bool alignedDestination)
{
  const int32_t width = complex ? 2 : 1;
  for (int32_t n = 1; n <= 100; n += n < 40 ? 1 : 60) {
    for (int32_t m : { 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 16, n - 5, n - 4, n - 3, n - 1, n }) {
      if (m < 1 || m > n)
        continue;
      const Lags exact = ExactLags(x, n, m, complex);
      for (size_t srcOffset : { size_t(0), sizeof(In) }) {
        for (size_t dstOffset : { size_t(0), sizeof(Out) }) {
          if (alignedDestination && dstOffset != 0)
            continue;
          GuardedArray<In> src(width * n, srcOffset);
          src.Assign(std::vector<In>(x.begin(), x.begin() + width * n));
          GuardedArray<Out> dst(width * m, dstOffset);
          Checked([&] { core(src.data(), n, dst.data(), m); });
          const std::vector<Out> out = dst.Values();
          for (int32_t k = 0; k < width * m; ++k) {
            const double bound = (n + 4) * epsilon * exact.magnitude[k / width];
            ASSERT_NEAR(out[k], exact.value[k], bound)
              << "n " << n << " m " << m << " element " << k << " offsets " << srcOffset << ", " << dstOffset;
          }
          ASSERT_TRUE(dst.CanariesIntact() && src.CanariesIntact());
        }
      }
    }
  }
}

} // namespace

TEST(TypedAutoCorrelation, ComplexLagsStayNearTheExactSums)
{
  const std::vector<float> singles = Noise<float>(200, 61);
  const std::vector<double> doubles = Noise<double>(200, 62);
  typedef void (*Single)(const float *, int32_t, float *, int32_t);
  typedef void (*Double)(const double *, int32_t, double *, int32_t);
  ForEachCopy<Single>({ SIMD_COPIES(AutoCorrCplxF32Direct) }, [&](Single core) {
    ExpectNearTheExactLags(core, singles, true, std::ldexp(1.0, -24), false);
  });
  ForEachCopy<Double>({ SIMD_COPIES(AutoCorrCplxF64Direct) }, [&](Double core) {
    ExpectNearTheExactLags(core, doubles, true, std::ldexp(1.0, -53), false);
  });
}

TEST(TypedAutoCorrelation, RealLagsStayNearTheExactSums)
{
  if (!HostRunsSlot(1))
    return;
  ExpectNearTheExactLags(AutoCorrF64Direct_Sse2, Noise<double>(100, 63), false, std::ldexp(1.0, -53), false);
  // No -32768 pairs here: those wrap (below).
  std::vector<int16_t> words = RandomIntegers<int16_t>(100, 64);
  for (int16_t & w : words)
    w = w == INT16_MIN ? -32767 : w;
  ExpectNearTheExactLags(AutoCorrI16ToF32Direct_Sse2, words, false, std::ldexp(1.0, -24), true);
}

// Short cases take the scalar route: each part one double sum, rounded once.
TEST(TypedAutoCorrelation, ShortCasesRoundOnce)
{
  const std::vector<float> x = Noise<float>(40, 65);
  ForEachCopy<void (*)(const float *, int32_t, float *, int32_t)>(
    { SIMD_COPIES(AutoCorrCplxF32Direct) }, [&](void (*core)(const float *, int32_t, float *, int32_t)) {
      for (const auto & [n, m] : { std::pair{ 2, 2 }, std::pair{ 20, 2 }, std::pair{ 1, 1 } }) {
        const Lags exact = ExactLags(x, n, m, true);
        std::vector<float> out(2 * m);
        core(x.data(), n, out.data(), m);
        for (int32_t k = 0; k < 2 * m; ++k) {
          EXPECT_EQ(out[k], static_cast<float>(exact.value[k])) << "n " << n << " m " << m;
        }
      }
    });
}

// The block route pairs products in 32 bits: two products of -32768 wrap,
// where the scalar route below 6 lags is exact.
TEST(TypedAutoCorrelation, WordPairSumsWrapOnTheBlockRoute)
{
  if (!HostRunsSlot(1))
    return;
  const std::vector<int16_t> lowest(8, INT16_MIN);
  alignas(16) float lags[6];
  AutoCorrI16ToF32Direct_Sse2(lowest.data(), 8, lags, 6);
  // Lag 0: the block of four gives 2 * INT32_MIN, the final four +2^32.
  EXPECT_EQ(lags[0], 0.0f);
  // Lag 1: again 2 * INT32_MIN, then three products of 2^30.
  EXPECT_EQ(lags[1], -1073741824.0f);
  AutoCorrI16ToF32Direct_Sse2(lowest.data(), 8, lags, 5);
  EXPECT_EQ(lags[0], 8589934592.0f);
  EXPECT_EQ(lags[1], 7516192768.0f);
}
