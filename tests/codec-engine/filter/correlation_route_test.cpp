// The transform routes of the correlation primitives: where each route
// starts, and that the transform route agrees with the direct sums within
// float rounding on both sides of the thresholds.
#include "codec-engine/core/status.h"
#include "codec-engine/correlation/correlation_fft.h"
#include "codec-engine/harness/harness.h"
#include "codec-engine/primitives/correlation.h"

#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace engine_test;

namespace {

std::vector<float> Noise(size_t count, uint32_t seed)
{
  std::mt19937 generator(seed);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  std::vector<float> values(count);
  for (float & v : values)
    v = value(generator);
  return values;
}

double Norm(const std::vector<float> & v)
{
  double sum = 0;
  for (float x : v)
    sum += double(x) * x;
  return sqrt(sum);
}

// The outputs within a transform's rounding of the double sums: a few units
// of 2^-24 per stage of a transform of the whole length, times |a| |b|.
::testing::AssertionResult NearCorrelation(const std::vector<float> & out, const std::vector<float> & a,
                                           const std::vector<float> & b, int64_t lowLag)
{
  const double bound = 8 * log2(double(a.size() + b.size())) * ldexp(1.0, -24) * Norm(a) * Norm(b);
  for (size_t p = 0; p < out.size(); ++p) {
    const int64_t lag = lowLag + int64_t(p);
    const int64_t first = lag < 0 ? -lag : 0;
    const int64_t end = std::min<int64_t>(int64_t(a.size()), int64_t(b.size()) - lag);
    double sum = 0;
    for (int64_t q = first; q < end; ++q)
      sum += double(a[size_t(q)]) * b[size_t(q + lag)];
    if (!(fabs(out[p] - sum) <= bound))
      return ::testing::AssertionFailure() << "output " << p << ": " << out[p] << " against " << sum;
  }
  return ::testing::AssertionSuccess();
}

std::vector<float> Cross(const std::vector<float> & a, const std::vector<float> & b, int32_t dstLen, int32_t lowLag)
{
  std::vector<float> out(size_t(dstLen), 99.0f);
  EXPECT_EQ(Checked([&] {
              return CrossCorrF32(a.data(), int32_t(a.size()), b.data(), int32_t(b.size()), out.data(), dstLen,
                                  lowLag);
            }),
            EngineOk);
  return out;
}

} // namespace

// 1000 x 1000: 400 lags go through the transform, 383 are summed; both
// within rounding of the double sums, and of each other.
TEST(CorrelationRoutes, CrossCorrelationAtItsThreshold)
{
  const std::vector<float> a = Noise(1000, 1), b = Noise(1000, 2);
  ForEachSlot([&](int) {
    const std::vector<float> viaTransform = Cross(a, b, 400, 0), direct = Cross(a, b, 383, 0);
    EXPECT_TRUE(NearCorrelation(viaTransform, a, b, 0));
    EXPECT_TRUE(NearCorrelation(direct, a, b, 0));
    const double bound = 8 * 11 * ldexp(1.0, -24) * Norm(a) * Norm(b);
    for (size_t p = 0; p < direct.size(); ++p)
      EXPECT_NEAR(viaTransform[p], direct[p], bound);
  });
}

// Comparable and very different lengths, either vector the longer, windows
// starting before, inside and across the overlap, zero lags around them.
TEST(CorrelationRoutes, CrossCorrelationShapes)
{
  struct
  {
    size_t len1, len2;
    int32_t dstLen, lowLag;
  } cases[] = {
    { 1000, 1000, 1999, -999 }, { 1200, 700, 900, -300 }, { 700, 1200, 900, -600 },
    { 200, 5000, 4500, 10 },    { 5000, 200, 4500, -4300 }, { 150, 9000, 8000, -500 },
    { 9000, 150, 9100, -9100 }, { 300, 3000, 3400, -350 },
  };
  for (const auto & c : cases) {
    SCOPED_TRACE(testing::Message() << c.len1 << " x " << c.len2 << " from " << c.lowLag);
    const std::vector<float> a = Noise(c.len1, 3), b = Noise(c.len2, 4);
    ForEachSlot([&](int) { EXPECT_TRUE(NearCorrelation(Cross(a, b, c.dstLen, c.lowLag), a, b, c.lowLag)); });
  }
}

// 599 lags are summed everywhere, 600 go through the transform in the
// generic copy, 856 everywhere; lags from len on are 0.
TEST(CorrelationRoutes, AutoCorrelationAtItsThresholds)
{
  for (int32_t len : { 599, 600, 855, 856, 3000 }) {
    SCOPED_TRACE(len);
    const std::vector<float> src = Noise(size_t(len), 5);
    ForEachSlot([&](int) {
      std::vector<float> out(size_t(len) + 40, 99.0f);
      ASSERT_EQ(Checked([&] { return AutoCorrF32(src.data(), len, out.data(), len + 40); }), EngineOk);
      EXPECT_TRUE(NearCorrelation(std::vector<float>(out.begin(), out.begin() + len), src, src, 0));
      for (size_t k = size_t(len); k < out.size(); ++k)
        EXPECT_EQ(out[k], 0.0f);
    });
  }
}
