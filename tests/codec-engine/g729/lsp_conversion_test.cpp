/*
 * Tests the conversion from linear-prediction coefficients to line spectral pairs on two
 * root-search grids, and the conversion from line spectral frequencies to their cosines. The Grid
 * table pairs each LPC converter with its grid rows, interval count and root tolerance, so each
 * LPC test runs once per grid. Filters with known roots are built by taking cosines of chosen
 * frequencies through LspToLpcModel. The converter's output is then checked against those cosines,
 * or against prevLsp where it must fall back. ForEachSlot repeats each body once per slot index
 * the harness hands it.
 */
#include "codec-engine/g729/g729_signals.h"
#include "codec-engine/g729/lsp_conversion/lpc_to_lsp.h"
#include "codec-engine/core/status.h"
#include "codec-engine/g729/lsp_conversion/lsf_to_lsp.h"
#include "codec-engine/g729/lsp_conversion/lsp_grids.h"
#include "codec-engine/harness/harness.h"
#include "codec-engine/harness/named_copies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace engine_test;

namespace {

// Double-precision pi, used for the exact cosines that the grids and roots are measured against.
const double pi = std::acos(-1.0);

using Conversion = int32_t (*)(const float *, const float *, float *);

struct Grid
{
  const char * name;
  Conversion convert;
  // Dereferenced once to reach the grid table, whose rows hold five floats each: a point followed
  // by its powers 2 to 5.
  const float * const * rows;
  // The table has intervals + 2 rows, and the last row repeats the end point, as the grid test
  // checks.
  int intervals;
  double tolerance;   // of a root against the exact one
};

// The fine grid has 60 intervals and a tolerance of 1e-5. The coarse grid has 50 intervals and a
// tolerance of 1e-4.
const Grid grids[] = {
  { "fine", &G729LpcToLspFine, &G729LspGrid60, 60, 1e-5 },
  { "coarse", &G729LpcToLsp, &G729LspGrid50, 50, 1e-4 },
};

// These are the flat filter's pairs cos(k pi / 11), k = 1..10, to four places; for example cos(pi
// / 11) = 0.95949. A converter that cannot bracket every root returns this vector.
const float prevLsp[10] = { 0.9595f, 0.8413f, 0.6549f, 0.4154f, 0.1423f,
                            -0.1423f, -0.4154f, -0.6549f, -0.8413f, -0.9595f };

// Cosines of ten ascending frequencies.
std::vector<float> Cosines(const std::vector<double> & omega)
{
  std::vector<float> q;
  for (double w : omega)
    q.push_back(static_cast<float>(std::cos(w)));
  return q;
}

// Copies the whole model coefficient array, a[0] included, into a vector so that .data() can go
// straight to a converter.
std::vector<float> LpcOf(const std::vector<float> & q)
{
  const auto a = LspToLpcModel(q.data());
  return std::vector<float>(a.begin(), a.end());
}

} // namespace

TEST(G729LspGrids, RowsHoldThePowersOfTheirPoints)
{
  for (const Grid & g : grids) {
    SCOPED_TRACE(g.name);
    const float * rows = *g.rows;
    // k also reaches intervals + 1. point is clamped to intervals there, so the extra row must
    // repeat the end point.
    for (int k = 0; k <= g.intervals + 1; ++k) {
      const int point = std::min(k, g.intervals);
      double x = std::cos(point * pi / g.intervals);
      // The two end rows hold a value just inside +1 and -1, with equal magnitude and opposite
      // signs, rather than cos(0) and cos(pi).
      if (point == 0 || point == g.intervals)
        x = point ? -0.9997559189796448 : 0.9997559189796448;
      // The middle point is forced to exactly 0, because cos(pi / 2) in double is a tiny nonzero
      // number.
      if (2 * point == g.intervals)
        x = 0;
      const float xf = static_cast<float>(x);
      EXPECT_NEAR(rows[5 * k], xf, 1e-7) << "row " << k;
      // Each power is the float point raised in double and rounded once, and it is compared
      // exactly.
      for (int p = 1; p < 5; ++p)
        EXPECT_EQ(rows[5 * k + p], static_cast<float>(std::pow(static_cast<double>(rows[5 * k]), p + 1)))
            << "row " << k << " power " << p + 1;
    }
    // The first entry's bit pattern is pinned, so any change to its rounding fails here and not
    // only within the 1e-7 margin.
    uint32_t bits;
    std::memcpy(&bits, rows, 4);
    EXPECT_EQ(bits, 0x3F7FF001u);
    EXPECT_EQ(rows[5 * (g.intervals / 2)], 0.0f);
    EXPECT_EQ(rows[5 * g.intervals], -rows[0]);
  }
  // The fine grid is the float of cos(k pi / 60) at every inner point.
  for (int k = 1; k < 60; ++k) {
    // Point 30 is left out because the middle row is forced to 0.
    if (k != 30) {
      EXPECT_EQ(G729LspGrid60[5 * k], static_cast<float>(std::cos(k * pi / 60))) << k;
    }
  }
}

TEST(G729LpcToLsp, NullPointersAreRefused)
{
  ForEachSlot([](int) {
    const float a[11] = { 1 };
    float lsp[10] = { 5 };
    for (const Grid & g : grids) {
      EXPECT_EQ(g.convert(nullptr, prevLsp, lsp), EngineNullPointer);
      EXPECT_EQ(g.convert(a, nullptr, lsp), EngineNullPointer);
      EXPECT_EQ(g.convert(a, prevLsp, nullptr), EngineNullPointer);
      // After each refused call the output still holds its sentinel, so a null check must come
      // before any write.
      EXPECT_EQ(lsp[0], 5.0f);
    }
  });
}

TEST(G729LpcToLsp, FlatFilterGivesEquallySpacedPairs)
{
  ForEachSlot([](int) {
    for (const Grid & g : grids) {
      // With every coefficient past a[0] zero, the roots fall at (i + 1) pi / 11. This gives back
      // prevLsp to within the tolerance.
      float a[11] = { 123.0f };   // a[0] is not read
      float lsp[10];
      ASSERT_EQ(Checked([&] { return g.convert(a, prevLsp, lsp); }), EngineOk);
      for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(lsp[i], std::cos((i + 1) * pi / 11), g.tolerance) << g.name << " " << i;
    }
  });
}

// The three frequencies are 0.001 apart, far inside one interval: pi / 60 is about 0.052. The
// output must then equal prevLsp byte for byte.
TEST(G729LpcToLsp, UnbracketedRootsGiveThePreviousVector)
{
  // Two roots of the sum polynomial inside one grid interval of either grid.
  const std::vector<float> a = LpcOf(Cosines({ 0.30, 0.301, 0.302, 0.9, 1.2, 1.5, 1.8, 2.1, 2.4, 2.7 }));
  ForEachSlot([&](int) {
    for (const Grid & g : grids) {
      float lsp[10];
      ASSERT_EQ(Checked([&] { return g.convert(a.data(), prevLsp, lsp); }), EngineOk);
      EXPECT_TRUE(SameBytes(lsp, prevLsp, sizeof lsp)) << g.name;
    }
  });
}

TEST(G729LpcToLsp, ClosePairsNeedingSingleStepsAreFound)
{
  // Frequencies between one and two grid intervals apart, at several
  // phases against the grid, so that pass 1 misses some and pass 2 runs.
  ForEachSlot([](int) {
    for (const Grid & g : grids) {
      // Example on the fine grid with phase 0.1: the first frequency is 3.1 steps, about 0.162.
      // Each later one adds 1.4 steps, and the upper five gain 0.6 more. The highest lands at 18.1
      // steps with phase 1.9, well inside the grid.
      const double step = pi / g.intervals;
      for (double phase = 0.1; phase < 2.0; phase += 0.3) {
        std::vector<double> omega;
        for (int i = 0; i < 10; ++i)
          omega.push_back((3.0 + phase) * step + i * 1.4 * step + (i >= 5 ? 0.6 : 0.0));
        const std::vector<float> q = Cosines(omega);
        const std::vector<float> a = LpcOf(q);
        float lsp[10];
        ASSERT_EQ(Checked([&] { return g.convert(a.data(), prevLsp, lsp); }), EngineOk);
        for (int i = 0; i < 10; ++i)
          EXPECT_NEAR(lsp[i], q[i], 1e-3) << g.name << " phase " << phase << " root " << i;
      }
    }
  });
}

TEST(G729LpcToLsp, SpeechFramesGiveTheirRoots)
{
  const auto & frames = SpeechLpc();
  ForEachSlot([&](int) {
    for (const Grid & g : grids) {
      int failures = 0;
      for (const auto & a : frames) {
        float lsp[10];
        ASSERT_EQ(g.convert(a.data(), prevLsp, lsp), EngineOk);
        // The roots reproduce the filter.
        const auto back = LspToLpcModel(lsp);
        double worst = 0;
        for (int i = 1; i <= 10; ++i)
          worst = std::max(worst, std::fabs(static_cast<double>(back[i] - a[i])));
        // A frame fails when rebuilding the filter from its roots moves any coefficient by 300
        // tolerances or more. The count is checked once per grid, not per frame.
        if (!(worst < 300 * g.tolerance))
          ++failures;
        // The pairs must also come out strictly descending.
        for (int i = 0; i + 1 < 10; ++i)
          EXPECT_GT(lsp[i], lsp[i + 1]) << g.name;
      }
      EXPECT_EQ(failures, 0) << g.name;
    }
  });
}

// Frequencies over the whole range of line spectral frequencies, the ends
// and the floats next to pi/2 among them, and some beyond it: every copy's
// cosine is the exact one rounded to float.
TEST(G729LsfToLsp, EveryCopyRoundsTheExactCosine)
{
  std::vector<float> lsf = { 0.0f, 3.14159274f, 3.14159250f, 1.57079637f, 1.57079625f, 1.57079649f, -0.5f, 1e-20f };
  // 20001 evenly spaced samples from 0 to pi, both ends included.
  for (int i = 0; i <= 20000; ++i)
    lsf.push_back(static_cast<float>(pi * i / 20000.0));
  // A fixed seed keeps the runs repeatable. The wide range reaches well past 0 to pi.
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> wide(-40.0f, 40.0f);
  for (int i = 0; i < 2000; ++i)
    lsf.push_back(wide(rng));
  std::vector<float> expected(lsf.size());
  for (size_t i = 0; i < lsf.size(); ++i)
    expected[i] = static_cast<float>(std::cos(static_cast<long double>(lsf[i])));
  ExpectEveryCopy({ ALL_COPIES(G729LsfToLsp) }, expected, [&](auto copy) {
    // The buffer is prefilled with 7, so an element that no call writes stays visible.
    std::vector<float> lsp(lsf.size(), 7.0f);
    // Odd lengths take the copies' single-element steps as well.
    for (size_t at = 0; at < lsf.size(); at += 9) {
      const int32_t n = static_cast<int32_t>(std::min<size_t>(9, lsf.size() - at));
      EXPECT_EQ(Checked([&] { return copy(lsf.data() + at, lsp.data() + at, n); }), EngineOk);
    }
    return lsp;
  });
}

TEST(G729LsfToLsp, NonFiniteInputsAndRefusedCalls)
{
  const float inf = std::numeric_limits<float>::infinity();
  const float lsf[5] = { inf, -inf, std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f };
  ForEachSlot([&](int) {
    float lsp[5];
    // Both infinities and NaN must give NaN, and cos(0) must give exactly 1. lsp[4] is not
    // checked.
    ASSERT_EQ(G729LsfToLsp(lsf, lsp, 5), EngineOk);
    for (int i = 0; i < 3; ++i)
      EXPECT_TRUE(std::isnan(lsp[i])) << i;
    EXPECT_EQ(lsp[3], 1.0f);
    float untouched[2] = { 7.0f, 7.0f };
    EXPECT_EQ(G729LsfToLsp(nullptr, untouched, 2), EngineNullPointer);
    EXPECT_EQ(G729LsfToLsp(lsf, nullptr, 2), EngineNullPointer);
    // A zero length is refused with a bad-length status, and the output is left untouched.
    EXPECT_EQ(G729LsfToLsp(lsf, untouched, 0), EngineBadLength);
    EXPECT_EQ(untouched[0], 7.0f);
  });
}
