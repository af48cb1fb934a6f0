/*
 * Checks AutoCorrF32 and CrossCorrF32 against correlation sums taken in double, with tolerances
 * scaled by each lag's sum of term magnitudes. Each call copies its sources flush against a guard
 * page (PageEdgeBytes), writes into a GuardedArray at a chosen offset, runs through Checked, and
 * then has its canaries checked. Tests run once per slot under ForEachSlot, and some record one
 * placement's bytes per slot in SlotOutputs to compare slots afterwards. Besides values, the tests
 * cover argument statuses, the exact zeros outside the overlap, lags at the 32-bit limits, and
 * double sums rounded once for small cases.
 */
#include "codec-engine/harness/harness.h"
#include "codec-engine/filter/test_values.h"
#include "codec-engine/correlation/cross_correlation.h"
#include "codec-engine/primitives/correlation.h"
#include "codec-engine/vector/reductions/auto_correlation.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <random>
#include <vector>

using namespace engine_test;

namespace {

// r(k) = sum of a[q] b[q + k] in double, with the sum of magnitudes.
void CrossReference(const std::vector<float> & a, const std::vector<float> & b, int64_t lag, double & sum,
                    double & magnitude)
{
  // Magnitude is the sum of absolute products, so the tolerance follows the size of the terms even
  // when the signed sum cancels to near zero.
  sum = magnitude = 0.0;
  for (int64_t q = 0; q < int64_t(a.size()); ++q) {
    // Only lags that put q + lag inside b contribute. For a of 10, b of 4 and lag -15, q + lag is
    // at most -6, so no term is added and both outputs stay 0.
    if (q + lag >= 0 && q + lag < int64_t(b.size())) {
      sum += double(a[q]) * b[q + lag];
      magnitude += fabs(double(a[q]) * b[q + lag]);
    }
  }
}

::testing::AssertionResult NearCorrelation(const std::vector<float> & out, const std::vector<float> & a,
                                           const std::vector<float> & b, int32_t lowLag)
{
  for (size_t p = 0; p < out.size(); ++p) {
    double sum, magnitude;
    // The lag is formed in 64 bits, so lowLag INT32_MAX - 2 plus p up to 3 reaches 2^31 without
    // wrapping.
    CrossReference(a, b, int64_t(lowLag) + p, sum, magnitude);
    // 6e-8 is just above 2^-24, one float rounding, charged once per source element plus two. For
    // 40 samples and magnitude 10 the bound is about 2.5e-5. The 1e-38 floor makes lags with no
    // terms demand a zero output. The negated test also fails a NaN output.
    if (!(fabs(out[p] - sum) <= magnitude * 6e-8 * (a.size() + 2) + 1e-38))
      return ::testing::AssertionFailure() << "output " << p << " (lag " << lowLag + int64_t(p) << "): " << out[p]
                                           << " against " << sum;
  }
  return ::testing::AssertionSuccess();
}

// Sources flush against a guard page, the destination guarded at an offset.
std::vector<float> AutoCorrAt(const std::vector<float> & src, int32_t dstLen, PageEdge edge, size_t dstOffset)
{
  // The source's bytes sit against the guard page on the side given by edge, so a read past its
  // end or before its start faults.
  PageEdgeBytes bytes(src.size() * sizeof(float), edge);
  memcpy(bytes.data(), src.data(), src.size() * sizeof(float));
  GuardedArray<float> dst(dstLen, dstOffset);
  EXPECT_EQ(Checked([&] {
              return AutoCorrF32(reinterpret_cast<const float *>(bytes.data()), int32_t(src.size()), dst.data(),
                                 dstLen);
            }),
            EngineOk);
  // Intact canaries show that nothing outside the dstLen outputs was written.
  EXPECT_TRUE(dst.CanariesIntact());
  return dst.Values();
}

std::vector<float> CrossCorrAt(const std::vector<float> & a, const std::vector<float> & b, int32_t dstLen,
                               int32_t lowLag, PageEdge edge, size_t dstOffset)
{
  PageEdgeBytes aBytes(a.size() * sizeof(float), edge);
  // b goes against the opposite edge from a, so each call guards one source's start and the
  // other's end.
  PageEdgeBytes bBytes(b.size() * sizeof(float), edge == PageEdge::After ? PageEdge::Before : PageEdge::After);
  memcpy(aBytes.data(), a.data(), a.size() * sizeof(float));
  memcpy(bBytes.data(), b.data(), b.size() * sizeof(float));
  GuardedArray<float> dst(dstLen, dstOffset);
  EXPECT_EQ(Checked([&] {
              return CrossCorrF32(reinterpret_cast<const float *>(aBytes.data()), int32_t(a.size()),
                                  reinterpret_cast<const float *>(bBytes.data()), int32_t(b.size()), dst.data(),
                                  dstLen, lowLag);
            }),
            EngineOk);
  EXPECT_TRUE(dst.CanariesIntact());
  return dst.Values();
}

} // namespace

TEST(Correlation, StatusesPointersThenLengths)
{
  ForEachSlot([](int) {
    float v[4] = { 1.0f, 2.0f, 3.0f, 4.0f };
    float dst[4] = { 9.0f, 9.0f, 9.0f, 9.0f };
    // The null pointer is reported even with length 0, so pointers are checked before lengths.
    EXPECT_EQ(AutoCorrF32(nullptr, 0, dst, 4), EngineNullPointer);
    EXPECT_EQ(AutoCorrF32(v, 4, nullptr, 0), EngineNullPointer);
    EXPECT_EQ(AutoCorrF32(v, 0, dst, 4), EngineBadLength);
    EXPECT_EQ(AutoCorrF32(v, 4, dst, -2), EngineBadLength);
    EXPECT_EQ(CrossCorrF32(nullptr, 0, v, 4, dst, 4, 0), EngineNullPointer);
    EXPECT_EQ(CrossCorrF32(v, 4, nullptr, 4, dst, 4, 0), EngineNullPointer);
    EXPECT_EQ(CrossCorrF32(v, 4, v, 4, nullptr, 0, 0), EngineNullPointer);
    EXPECT_EQ(CrossCorrF32(v, 0, v, 4, dst, 4, 0), EngineBadLength);
    EXPECT_EQ(CrossCorrF32(v, 4, v, 0, dst, 4, 0), EngineBadLength);
    // dstLen 0 is rejected even with the extreme lag.
    EXPECT_EQ(CrossCorrF32(v, 4, v, 4, dst, 0, INT32_MIN), EngineBadLength);
    // None of the failing calls wrote to dst.
    EXPECT_EQ(dst[0], 9.0f);
  });
}

TEST(Correlation, AutoCorrelationMatchesTheDefinitionAndClearsLagsPastTheSource)
{
  struct Case
  {
    int32_t len, dstLen;
  } const cases[] = {
    { 1, 1 },   { 1, 5 },   { 6, 6 },   { 5, 9 },    { 40, 5 },   { 7, 7 },    { 8, 6 },    { 9, 9 },
    { 10, 6 },  { 11, 7 },  { 12, 12 }, { 13, 8 },   { 31, 20 },  { 240, 13 }, { 240, 240 }, { 241, 17 },
    { 242, 11 }, { 243, 243 }, { 100, 97 }, { 100, 96 }, { 599, 700 }, { 1000, 30 },
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(testing::Message() << "len " << c.len << ", " << c.dstLen << " lags");
    const std::vector<float> src = WideValues(c.len, c.len * 3 + c.dstLen);
    SlotOutputs aligned;
    ForEachSlot([&](int slot) {
      for (PageEdge edge : { PageEdge::Before, PageEdge::After }) {
        for (size_t offset : VectorOffsets(sizeof(float))) {
          const std::vector<float> out = AutoCorrAt(src, c.dstLen, edge, offset);
          // Lags from len on have no terms and must come out as exactly 0.
          const int32_t lags = std::min(c.len, c.dstLen);
          EXPECT_TRUE(NearCorrelation(std::vector<float>(out.begin(), out.begin() + lags), src, src, 0))
            << "offset " << offset;
          for (int32_t k = lags; k < c.dstLen; ++k)
            ASSERT_EQ(out[k], 0.0f) << k;
          // Only the aligned placement against the end guard is recorded, so slots are compared on
          // one buffer each.
          if (offset == 0 && edge == PageEdge::After)
            aligned.Record(slot, out.data(), out.size() * sizeof(float));
        }
      }
    });
    EXPECT_TRUE(aligned.Identical({ 2, 3, 4, 5 }));
  }
}

TEST(Correlation, FewLagsOrSamplesAreDoubleSumsRoundedOnceInEverySlot)
{
  for (int32_t len : { 1, 3, 6, 7, 50 }) {
    for (int32_t lags : { 1, 2, 5, 6 }) {
      // Cases with seven or more samples and six lags are left out; each kept case has few lags or
      // few samples.
      if (len >= 7 && lags >= 6)
        continue;
      const std::vector<float> src = WideValues(len, 11 * len + lags);
      SlotOutputs outputs;
      ForEachSlot([&](int slot) {
        const std::vector<float> out = AutoCorrAt(src, lags, PageEdge::After, 4);
        for (int32_t k = 0; k < std::min(len, lags); ++k) {
          double sum = 0.0;
          for (int32_t j = 0; j + k < len; ++j)
            sum += double(src[k + j]) * src[j];
          // Exact equality: each output must be the double sum converted to float once.
          ASSERT_EQ(out[k], float(sum)) << "lag " << k;
        }
        outputs.Record(slot, out.data(), out.size() * sizeof(float));
      });
      // Every slot must give the same bytes for these small cases.
      EXPECT_TRUE(outputs.AllIdentical());
    }
  }
}

TEST(Correlation, LastLagIsOneProductRoundedOnce)
{
  const std::vector<float> src = WideValues(240, 5);
  ForEachSlot([&](int) {
    const std::vector<float> out = AutoCorrAt(src, 240, PageEdge::After, 0);
    // Lag 239 of 240 samples has the single term src[0] * src[239], a float product rounded once.
    EXPECT_EQ(out[239], src[0] * src[239]);
  });
}

TEST(Correlation, CrossCorrelationZeroRegions)
{
  const std::vector<float> a = WideValues(10, 1), b = WideValues(4, 2);
  ForEachSlot([&](int) {
    // Every lag before any overlap: three zeros, no further work.
    std::vector<float> out = CrossCorrAt(a, b, 3, -15, PageEdge::After, 4);
    EXPECT_EQ(out, std::vector<float>(3, 0.0f));
    // Every lag past the end of src2.
    out = CrossCorrAt(a, b, 7, 4, PageEdge::After, 0);
    EXPECT_EQ(out, std::vector<float>(7, 0.0f));
    // Zeros at both ends around the lags with terms.
    out = CrossCorrAt(a, b, 30, -14, PageEdge::Before, 8);
    // Lags run from -14 to 15. Terms need q in 0..9 and q + lag in 0..3, so lag lies in -9..3 and
    // p in 5..17. The outputs at p 0..4 and 18..29 are zero.
    for (int p = 0; p < 5; ++p)
      EXPECT_EQ(out[p], 0.0f) << p;
    for (int p = 18; p < 30; ++p)
      EXPECT_EQ(out[p], 0.0f) << p;
    EXPECT_TRUE(NearCorrelation(out, a, b, -14));
    // Lags near the 32-bit limits.
    out = CrossCorrAt(a, b, 4, INT32_MIN, PageEdge::After, 0);
    EXPECT_EQ(out, std::vector<float>(4, 0.0f));
    // Here the window's lags run up to 2^31, past the 32-bit range.
    out = CrossCorrAt(a, b, 4, INT32_MAX - 2, PageEdge::After, 0);
    EXPECT_EQ(out, std::vector<float>(4, 0.0f));
  });
}

TEST(Correlation, CrossCorrelationOverEveryRegionMatchesTheDefinition)
{
  struct Case
  {
    int32_t len1, len2, dstLen, lowLag;
  } const cases[] = {
    { 11, 11, 11, 0 },  { 40, 40, 40, 0 },  { 40, 40, 11, 0 },   { 10, 4, 20, -9 },   { 4, 10, 2, -3 },
    { 4, 10, 16, -3 },  { 50, 20, 80, -60 }, { 20, 50, 80, -25 }, { 33, 97, 140, -40 }, { 97, 33, 140, -100 },
    { 64, 64, 127, -63 }, { 80, 143, 64, 0 }, { 143, 80, 64, -63 }, { 1, 1, 3, -1 },    { 1, 30, 30, 0 },
    { 30, 1, 30, -29 }, { 200, 200, 11, 150 }, { 200, 200, 40, -198 }, { 240, 240, 143, 20 }, { 13, 400, 380, 5 },
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(testing::Message() << c.len1 << " x " << c.len2 << ", " << c.dstLen << " from " << c.lowLag);
    const std::vector<float> a = WideValues(c.len1, c.len1 + 7), b = WideValues(c.len2, c.len2 + 70);
    SlotOutputs outputs;
    ForEachSlot([&](int slot) {
      for (PageEdge edge : { PageEdge::Before, PageEdge::After }) {
        for (size_t offset : VectorOffsets(sizeof(float))) {
          const std::vector<float> out = CrossCorrAt(a, b, c.dstLen, c.lowLag, edge, offset);
          EXPECT_TRUE(NearCorrelation(out, a, b, c.lowLag)) << "offset " << offset;
          if (offset == 0 && edge == PageEdge::After)
            outputs.Record(slot, out.data(), out.size() * sizeof(float));
        }
      }
    });
    // The recorded outputs of slots 3, 4 and 5 must match byte for byte.
    EXPECT_TRUE(outputs.Identical({ 3, 4, 5 }));
  }
}

TEST(Correlation, CrossCorrelationRandomCalls)
{
  std::mt19937 generator(31);
  std::uniform_int_distribution<int32_t> length(1, 120);
  // Lags up to ±130 exceed the longest length of 120, so some windows lie wholly outside the
  // overlap and others cross it.
  std::uniform_int_distribution<int32_t> lag(-130, 130);
  for (int round = 0; round < 80; ++round) {
    const int32_t len1 = length(generator), len2 = length(generator), dstLen = length(generator);
    const int32_t lowLag = lag(generator);
    SCOPED_TRACE(testing::Message() << len1 << " x " << len2 << ", " << dstLen << " from " << lowLag);
    const std::vector<float> a = WideValues(len1, round), b = WideValues(len2, round + 500);
    ForEachSlot([&](int) {
      // Each random case runs twice: with a against the end guard and the output at offset 4, then
      // against the start guard and aligned.
      EXPECT_TRUE(NearCorrelation(CrossCorrAt(a, b, dstLen, lowLag, PageEdge::After, 4), a, b, lowLag));
      EXPECT_TRUE(NearCorrelation(CrossCorrAt(a, b, dstLen, lowLag, PageEdge::Before, 0), a, b, lowLag));
    });
  }
}
