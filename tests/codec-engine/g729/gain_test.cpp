/*
 * Tests the G.729 gain quantizers, full and small, against their tables and a long-double model of
 * the search. Each search scans a window of firstRows by secondRows codebook pairs that starts at
 * the candidate indices. For each pair it adds the two books' pitch entries and their correction
 * entries, and it keeps the pair with the least quadratic error. The tests cover the table
 * contents and the precomputed search layout, the order of the status checks, ties and NaN, and
 * agreement with the model on random error bowls under ForEachSlot.
 */
#include "codec-engine/core/status.h"
#include "codec-engine/filter/test_values.h"
#include "codec-engine/g729/gain/gain_quantize.h"
#include "codec-engine/g729/gain/gain_tables.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

using namespace engine_test;

namespace {

using Quantizer = int32_t (*)(const float *, float, const int32_t *, int32_t *, int32_t);

// firstRows by secondRows is the window scanned from the candidate start; lastFirst and lastSecond
// are the largest starts the quantizer accepts.
struct Search
{
  const char * name;
  Quantizer quantize;
  const float * first;
  const float * second;
  int32_t firstRows, secondRows, lastFirst, lastSecond;
};

const Search searches[] = {
  { "full", &G729GainQuantize, G729GainCodebook1, G729GainCodebook2, 4, 8, 4, 8 },
  { "small", &G729GainQuantizeSmall, G729GainCodebook1Small, G729GainCodebook2Small, 6, 6, 2, 2 },
};

// The search in long double; near is set when the winner's error lies
// within a relative 1e-5 of another candidate's.
std::pair<int32_t, int32_t> Model(const Search & s, const float * coeff, float gcode0, const int32_t * cand,
                                  bool tame, bool * near)
{
  long double best = FLT_MAX;
  std::pair<int32_t, int32_t> result(cand[0], cand[1]);
  std::vector<long double> errors;
  for (int32_t p = cand[0]; p < cand[0] + s.firstRows; ++p) {
    for (int32_t q = cand[1]; q < cand[1] + s.secondRows; ++q) {
      const long double gp = static_cast<long double>(s.first[2 * p]) + s.second[2 * q];
      // With tame set, pairs whose summed pitch gain is not below 0.9999 are skipped, and so is a
      // NaN sum.
      if (tame && !(gp < 0.9999f))
        continue;
      const long double gc = gcode0 * (static_cast<long double>(s.first[2 * p + 1]) + s.second[2 * q + 1]);
      // The error is a quadratic in the pitch gain gp and the code gain gc, where gc is the summed
      // correction scaled by gcode0.
      const long double e = coeff[0] * gp * gp + coeff[1] * gp + coeff[2] * gc * gc + coeff[3] * gc + coeff[4] * gp * gc;
      errors.push_back(e);
      // The strict < starting from FLT_MAX keeps the earlier pair on ties, and returns the
      // candidate start if no pair scores below it.
      if (e < best) {
        best = e;
        result = { p, q };
      }
    }
  }
  int close = 0;
  for (long double e : errors)
    close += std::fabs(e - best) <= 1e-5L * (std::fabs(best) + 1e-3L);
  *near = close > 1;
  return result;
}

} // namespace

TEST(G729GainTables, KnownRowsAndTheSearchLayout)
{
  EXPECT_EQ(G729GainCodebook1[0], 0.000010f);
  EXPECT_EQ(G729GainCodebook1[3], 0.296035f);
  EXPECT_EQ(G729GainCodebook1[14], 0.163457f);
  EXPECT_EQ(G729GainCodebook1[15], 3.315700f);
  EXPECT_EQ(G729GainCodebook2[0], 0.050466f);
  EXPECT_EQ(G729GainCodebook2[3], 0.000010f);
  EXPECT_EQ(G729GainCodebook2[31], 0.724592f);
  // Book 1's correction column and book 2's pitch column both rise row by row.
  for (int r = 0; r + 1 < 8; ++r)
    EXPECT_LT(G729GainCodebook1[2 * r + 1], G729GainCodebook1[2 * r + 3]);
  for (int r = 0; r + 1 < 16; ++r)
    EXPECT_LT(G729GainCodebook2[2 * r], G729GainCodebook2[2 * r + 2]);
  const float * t = G729GainSearchTable;
  for (int r = 0; r < 8; ++r) {
    for (int lane = 0; lane < 4; ++lane) {
      // Each book 1 row is repeated across 4 lanes of the search table.
      EXPECT_EQ(t[G729GainSearchFirstPitch + 4 * r + lane], G729GainCodebook1[2 * r]);
      EXPECT_EQ(t[G729GainSearchFirstCorrection + 4 * r + lane], G729GainCodebook1[2 * r + 1]);
    }
  }
  for (int s = 0; s <= 8; ++s) {
    for (int k = 0; k < 16; ++k) {
      // Book 2 is laid out as 9 windows of 16 rows, starting at rows 0..8 and zero past row 15:
      // entry 8 of window 8 would be row 16, so it is 0.
      EXPECT_EQ(t[G729GainSearchSecondPitch + 16 * s + k], s + k < 16 ? G729GainCodebook2[2 * (s + k)] : 0.0f);
      EXPECT_EQ(t[G729GainSearchSecondCorrection + 16 * s + k], s + k < 16 ? G729GainCodebook2[2 * (s + k) + 1] : 0.0f);
    }
  }
  for (int c = 0; c < 32; ++c)
    EXPECT_EQ(t[G729GainSearchCodes + c], static_cast<float>(c));
  EXPECT_EQ(t[G729GainSearchLargest + 3], FLT_MAX);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(t) % 16, 0u);
}

TEST(G729GainQuantize, StatusesInTheirOrder)
{
  ForEachSlot([](int) {
    const float coeff[5] = { 1, 1, 1, 1, 1 };
    for (const Search & s : searches) {
      int32_t index[2] = { -1, -1 };
      const int32_t good[2] = { 0, 0 };
      // A null coefficient pointer is reported even with an invalid tame of 5, so the pointer
      // checks come first; tame then accepts only 0 and 1.
      EXPECT_EQ(s.quantize(nullptr, 1, good, index, 5), EngineNullPointer);
      EXPECT_EQ(s.quantize(coeff, 1, nullptr, index, 0), EngineNullPointer);
      EXPECT_EQ(s.quantize(coeff, 1, good, nullptr, 0), EngineNullPointer);
      EXPECT_EQ(s.quantize(coeff, 1, good, index, 2), EngineBadCode);
      EXPECT_EQ(s.quantize(coeff, 1, good, index, -1), EngineBadCode);
      const int32_t bad[][2] = { { s.lastFirst + 1, 0 }, { -1, 0 }, { 0, s.lastSecond + 1 }, { 0, -1 } };
      for (const auto & cand : bad)
        EXPECT_EQ(s.quantize(coeff, 1, cand, index, 0), EngineBadCode) << s.name << " " << cand[0] << " " << cand[1];
      // A failed call leaves index as it was.
      EXPECT_EQ(index[0], -1);
      const int32_t last[2] = { s.lastFirst, s.lastSecond };
      EXPECT_EQ(s.quantize(coeff, 1, last, index, 0), EngineOk);
      EXPECT_GE(index[0], s.lastFirst);
      EXPECT_GE(index[1], s.lastSecond);
    }
  });
}

TEST(G729GainQuantize, TiesAndNanKeepTheFirstPairScanned)
{
  ForEachSlot([](int) {
    for (const Search & s : searches) {
      for (bool tame : { false, true }) {
        const int32_t cand[2] = { 1, 2 };
        int32_t index[2];
        const float zeros[5] = {};
        // All-zero coefficients make every error 0, so the window's first pair, (1, 2), wins.
        ASSERT_EQ(Checked([&] { return s.quantize(zeros, 1, cand, index, tame); }), EngineOk);
        EXPECT_EQ(index[0], 1);
        EXPECT_EQ(index[1], 2);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float nans[5] = { nan, nan, nan, nan, nan };
        index[0] = index[1] = -1;
        // A NaN error never compares less, so again the first pair stays.
        ASSERT_EQ(s.quantize(nans, 1, cand, index, tame), EngineOk);
        EXPECT_EQ(index[0], 1);
        EXPECT_EQ(index[1], 2);
        // An error that depends only on gc with gcode0 = 0: every pair ties.
        const float onlyGc[5] = { 0, 0, 1, 1, 0 };
        ASSERT_EQ(s.quantize(onlyGc, 0.0f, cand, index, tame), EngineOk);
        EXPECT_EQ(index[0], 1) << s.name;
        EXPECT_EQ(index[1], 2) << s.name;
      }
    }
  });
}

TEST(G729GainQuantize, RandomErrorsFollowTheModel)
{
  const std::vector<float> values = Noise(5 * 400, 41);
  ForEachSlot([&](int) {
    int compared = 0;
    for (int k = 0; k < 400; ++k) {
      // A bowl around a target pair of gains: c0, c2 > 0.
      const float gpTarget = 0.6f + 0.5f * values[5 * k], gcTarget = 1.0f + values[5 * k + 1];
      // c1 = -2 gpTarget puts the gp minimum at gpTarget, and 0.5 gc^2 - gcTarget gc puts the gc
      // minimum at gcTarget; the cross term stays small.
      const float coeff[5] = { 1.0f, -2.0f * gpTarget, 0.5f, -1.0f * gcTarget, 0.1f * values[5 * k + 2] };
      const float gcode0 = 1.0f + 0.5f * values[5 * k + 3];
      for (const Search & s : searches) {
        for (int32_t tame : { 0, 1 }) {
          // The candidates cycle through every valid start: for the full search at k = 7 they are
          // (7 % 5, 2 % 9) = (2, 2).
          const int32_t cand[2] = { k % (s.lastFirst + 1), (k / 3) % (s.lastSecond + 1) };
          bool near = false;
          const auto expected = Model(s, coeff, gcode0, cand, tame, &near);
          int32_t index[2];
          ASSERT_EQ(s.quantize(coeff, gcode0, cand, index, tame), EngineOk);
          ASSERT_GE(index[0], cand[0]);
          ASSERT_LT(index[0], cand[0] + s.firstRows);
          ASSERT_GE(index[1], cand[1]);
          ASSERT_LT(index[1], cand[1] + s.secondRows);
          if (tame) {
            EXPECT_LT(s.first[2 * index[0]] + s.second[2 * index[1]], 0.9999f);
          }
          // A near tie can fall either way in float, so only clear winners are compared.
          if (near)
            continue;
          ++compared;
          EXPECT_EQ(index[0], expected.first) << s.name << " case " << k;
          EXPECT_EQ(index[1], expected.second) << s.name << " case " << k;
        }
      }
    }
    // Each slot makes 1600 comparisons (400 cases, 2 searches, 2 tame values), and more than 1000
    // of them must be clear.
    EXPECT_GT(compared, 1000);
  });
}
