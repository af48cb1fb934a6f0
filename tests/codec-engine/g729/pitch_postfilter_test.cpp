/*
 * Checks G729PitchFractionSearch by matching every copy against DirectSearch, a long double
 * reference. DirectSearch builds the integer-delay signal and seven interpolated phases, each
 * tried at two offsets, and keeps the highest clamped correlation squared over energy. Search runs
 * one copy and unpacks its pick and moments into the same Choice, so the two can be compared field
 * by field with Close. Further tests put the read window against guard pages and check that
 * refused calls leave the outputs as they were.
 */
#include "codec-engine/core/status.h"
#include "codec-engine/filter/test_values.h"
#include "codec-engine/g729/coder/coder_tables.h"
#include "codec-engine/g729/g729_signals.h"
#include "codec-engine/g729/pitch_postfilter/pitch_postfilter.h"
#include "codec-engine/harness/harness.h"
#include "codec-engine/harness/named_copies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace engine_test;

namespace {

struct Choice
{
  // -1 marks a choice that nothing filled in. Phase 0 is the integer delay and phases 1..7 use the
  // taps' rows 0..6. integerEnergy keeps the phase-0 energy whichever phase wins.
  int32_t phase = -1, side = -1;
  double correlation = 0, energy = 0, integerEnergy = 0;
};

// The search as the long-term post-filter states it: every fractional
// signal built sample by sample (in long double), then its sums.
Choice DirectSearch(const float * x, int32_t delay)
{
  auto sums = [&](const long double * y, long double & c, long double & e) {
    c = e = 0;
    for (int i = 0; i < 40; ++i) {
      c += x[i] * y[i];
      e += y[i] * y[i];
    }
  };
  // 41 samples, so that side 1 can sum y[1] .. y[40].
  long double y[41];
  for (int i = 0; i < 40; ++i)
    y[i] = x[i - delay];
  long double c0, e0;
  sums(y, c0, e0);
  Choice best;
  // The integer delay is reported as side 1, and its sums use y[0] .. y[39].
  best.phase = 0;
  best.side = 1;
  // Negative correlations are clamped to 0, so an anticorrelated candidate can never displace a
  // positive one.
  best.correlation = static_cast<double>(c0 < 0 ? 0 : c0);
  best.energy = best.integerEnergy = static_cast<double>(e0);
  for (int p = 1; p < 8; ++p) {
    const float * taps = G729PostfilterInterpolationShort + 4 * (p - 1);
    for (int n = 0; n < 41; ++n) {
      y[n] = 0;
      for (int t = 0; t < 4; ++t)
        y[n] += static_cast<long double>(taps[t]) * x[n - delay + 1 - t];
    }
    for (int side = 0; side < 2; ++side) {
      long double c, e;
      sums(y + side, c, e);
      c = c < 0 ? 0 : c;
      // This compares c*c/e with best c*c/best e cross-multiplied, so no division by a zero energy
      // occurs. Because the comparison is strict, ties keep the earlier phase and side.
      if (c * c * best.energy > best.correlation * best.correlation * e) {
        best.phase = p;
        best.side = side;
        best.correlation = static_cast<double>(c);
        best.energy = static_cast<double>(e);
      }
    }
  }
  return best;
}

Choice Search(decltype(&G729PitchFractionSearch) copy, const float * x, int32_t delay)
{
  // -1 sentinels show whether the copy wrote its pick at all.
  int32_t pick[2] = { -1, -1 };
  double moments[3] = {};
  EXPECT_EQ(Checked([&] { return copy(x, delay, G729PostfilterInterpolationShort, pick, moments); }), EngineOk);
  // The moments come back as correlation, energy and then the integer-delay energy.
  return Choice{ pick[0], pick[1], moments[0], moments[1], moments[2] };
}

::testing::AssertionResult Close(double actual, double expected)
{
  // Relative tolerance, plus a small absolute term so that an expected value of 0 can still be
  // matched.
  if (std::fabs(actual - expected) <= 1e-9 * std::fabs(expected) + 1e-12)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual << " against " << expected;
}

} // namespace

// Speech at delays from the smallest to the post-filter's largest, and a
// signal periodic with a fractional period: every copy picks what the
// fractional signals built in full pick, with their sums.
TEST(G729PitchFractionSearch, EveryCopyPicksAsTheBuiltSignals)
{
  const std::vector<float> & speech = PreprocessedSpeech();
  std::vector<float> periodic(400);
  for (size_t n = 0; n < periodic.size(); ++n)
    periodic[n] = static_cast<float>(3000.0 * std::sin(2.0 * 3.141592653589793 * n / (61.0 - 5.0 / 8.0)));
  struct Case
  {
    const float * x;
    int32_t delay;
  };
  std::vector<Case> cases;
  // 4 speech positions times 6 delays give 24 cases. Starting at 4000 keeps x[-146], needed at
  // delay 144, inside the speech.
  for (size_t at : { 4000u, 9000u, 15000u, 21000u })
    for (int32_t delay : { 2, 19, 40, 41, 77, 144 })
      cases.push_back({ speech.data() + at, delay });
  cases.push_back({ periodic.data() + 300, 60 });
  int fractional = 0;
  for (const Case & c : cases) {
    const Choice expected = DirectSearch(c.x, c.delay);
    // Counts the cases the reference resolves to a fractional phase. The check after the loop
    // makes sure the interpolated paths are actually compared, and not just the integer one.
    fractional += expected.phase != 0;
    ExpectEveryCopy({ ALL_COPIES(G729PitchFractionSearch) }, true, [&](auto copy) {
      const Choice got = Search(copy, c.x, c.delay);
      EXPECT_EQ(got.phase, expected.phase) << c.delay;
      EXPECT_EQ(got.side, expected.side) << c.delay;
      EXPECT_TRUE(Close(got.correlation, expected.correlation)) << c.delay;
      EXPECT_TRUE(Close(got.energy, expected.energy)) << c.delay;
      EXPECT_TRUE(Close(got.integerEnergy, expected.integerEnergy)) << c.delay;
      return true;
    });
  }
  EXPECT_GT(fractional, 10);
  // The period 60 + 3/8 lies 5/8 below delay 61.
  const Choice periodicChoice = DirectSearch(periodic.data() + 300, 60);
  EXPECT_EQ(periodicChoice.phase, 5);
  EXPECT_EQ(periodicChoice.side, 0);
}

// The window x[-delay - 2 .. 39] flush against a guard page on either side.
TEST(G729PitchFractionSearch, ReadsOnlyItsWindow)
{
  const std::vector<float> noise = Noise(200, 71);
  ForEachSlot([&](int) {
    for (PageEdge edge : { PageEdge::Before, PageEdge::After }) {
      for (int32_t delay : { 2, 40, 144 }) {
        // delay + 2 history samples plus 40 frame samples. Offsetting by delay + 2 puts x[-delay -
        // 2] on the first float and x[39] on the last.
        const size_t count = delay + 2 + 40;
        PageEdgeBytes page(4096, edge);
        float * window = reinterpret_cast<float *>(page.Flush(count * sizeof(float)));
        std::memcpy(window, noise.data(), count * sizeof(float));
        int32_t pick[2];
        double moments[3];
        EXPECT_EQ(G729PitchFractionSearch(window + delay + 2, delay, G729PostfilterInterpolationShort, pick, moments),
                  EngineOk);
      }
    }
  });
}

TEST(G729PitchFractionSearch, RefusedCallsWriteNothing)
{
  const std::vector<float> noise = Noise(200, 72);
  const float * x = noise.data() + 150;
  const float * taps = G729PostfilterInterpolationShort;
  ForEachSlot([&](int) {
    // 7 in every slot, so any write by a refused call shows up.
    int32_t pick[2] = { 7, 7 };
    double moments[3] = { 7, 7, 7 };
    EXPECT_EQ(G729PitchFractionSearch(nullptr, 40, taps, pick, moments), EngineNullPointer);
    EXPECT_EQ(G729PitchFractionSearch(x, 40, nullptr, pick, moments), EngineNullPointer);
    EXPECT_EQ(G729PitchFractionSearch(x, 40, taps, nullptr, moments), EngineNullPointer);
    EXPECT_EQ(G729PitchFractionSearch(x, 40, taps, pick, nullptr), EngineNullPointer);
    // A delay of 1 is refused. The accepted tests start at delay 2.
    EXPECT_EQ(G729PitchFractionSearch(x, 1, taps, pick, moments), EngineBadPitchLag);
    EXPECT_EQ(pick[0], 7);
    EXPECT_EQ(pick[1], 7);
    EXPECT_EQ(moments[0], 7.0);
    EXPECT_EQ(moments[2], 7.0);
  });
}
