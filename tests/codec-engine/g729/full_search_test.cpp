/*
 * Tests the G.729 fixed-codebook pulse search in each instruction-set copy against a long-double
 * brute force that repeats its rules. Those rules are a threshold on tracks 0 to 2, triples
 * visited in loop order up to an allowance, and the best of 16 fourth pulses per triple. RunSearch
 * hands each copy a fresh copy of the correlation matrix, placed at or just past a 16-byte
 * boundary. It returns the code vector, the two packed parameters and the budget left. Further
 * tests cover an empty threshold, a negative allowance, tie order between copies, sign folding and
 * null pointers.
 */
#include "codec-engine/core/status.h"
#include "codec-engine/g729/codebook_search/codebook_search.h"
#include "codec-engine/g729/full_search/full_search.h"
#include "codec-engine/g729/g729_signals.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

using namespace engine_test;

namespace {

using Matrix = std::array<float, G729_CORR_MATRIX_SIZE>;
using Search = int32_t (*)(const float *, float *, float *, int32_t *, int32_t *, int32_t);

struct Copy
{
  const char * name;
  Search search;
};

// A copy's place in this table is the slot passed to HostRunsSlot and its row in expectedCode
// below, so the order must stay as is.
const Copy Copies[] = { { "Generic", G729AcelpSearch_Generic }, { "Sse2", G729AcelpSearch_Sse2 },
                        { "Sse3", G729AcelpSearch_Sse3 },       { "Ssse3", G729AcelpSearch_Ssse3 },
                        { "Sse41", G729AcelpSearch_Sse41 },     { "Avx", G729AcelpSearch_Avx } };

struct Outcome
{
  std::vector<float> code;
  int32_t params[2];
  int32_t budget;
};

// A matrix at a 16-byte boundary, or 4 bytes past one.
struct PlacedMatrix
{
  // The four spare floats let at(false) start one float in, 4 bytes past the boundary, and still
  // hold the whole matrix.
  alignas(16) float storage[G729_CORR_MATRIX_SIZE + 4];
  float * at(bool aligned) { return storage + (aligned ? 0 : 1); }
};

std::vector<float> Response(std::mt19937 & rng)
{
  return DecayingResponse(rng, 0.85f);
}

Outcome RunSearch(Search search, const std::vector<float> & dn, const Matrix & rr, int32_t budget, int32_t offset,
            bool aligned = true)
{
  PlacedMatrix m;
  float * at = m.at(aligned);
  // The search writes signs into the matrix it is given, so each run gets its own copy and rr
  // stays as computed.
  std::copy(rr.begin(), rr.end(), at);
  // The code is prefilled with 9 and params with -1, so anything the search never writes stands
  // out; budget goes in as the entry value and comes back as what is left.
  Outcome o{ std::vector<float>(40, 9.0f), { -1, -1 }, budget };
  EXPECT_EQ(search(dn.data(), at, o.code.data(), o.params, &o.budget, offset), EngineOk);
  return o;
}

// Phi(p, q) is the sum of h[k] h[k + |q - p|], taken only while the later index stays inside the
// 40-sample subframe: Phi(38, 39) = h[0] h[1].
double Correlation(const std::vector<float> & h, int p, int q)
{
  double s = 0;
  for (int k = 0; k + std::max(p, q) <= 39; ++k)
    s += double(h[k]) * h[k + std::abs(q - p)];
  return s;
}

// The positions and signs that the search must find: among the triples
// passing the threshold, in loop order up to the allowance, the best of
// their 16 fourth pulses by (d.c)^2 / (c Phi c).
struct Expected
{
  int positions[4];
  int triplesRun;
};

Expected BruteForce(const std::vector<float> & dn, const std::vector<float> & h, int allowance)
{
  std::vector<double> a(40);
  for (int p = 0; p < 40; ++p)
    a[p] = std::fabs(dn[p]);
  double sum = 0, maxima = 0;
  // sum / 8 is the average triple sum over the 24 positions and maxima the sum of the track
  // maxima; the threshold lies 40% of the way from the first to the second.
  for (int t = 0; t < 3; ++t) {
    double m = 0;
    for (int k = 0; k < 8; ++k) {
      sum += a[5 * k + t];
      m = std::max(m, a[5 * k + t]);
    }
    maxima += m;
  }
  const double threshold = sum / 8 + (maxima - sum / 8) * 0.4;
  auto sgn = [&](int p) { return dn[p] >= 0 ? 1.0 : -1.0; };
  // Until some fourth pulse scores above 0, the answer is the first position of each track, the
  // search's fallback.
  Expected e{ { 0, 1, 2, 3 }, 0 };
  double best = 0;
  // Each loop stops once allowance triples have passed the threshold; triples that fail it cost
  // nothing.
  for (int k0 = 0; k0 < 8 && e.triplesRun < allowance; ++k0)
    for (int k1 = 0; k1 < 8 && e.triplesRun < allowance; ++k1)
      for (int k2 = 0; k2 < 8 && e.triplesRun < allowance; ++k2) {
        const int p[3] = { 5 * k0, 5 * k1 + 1, 5 * k2 + 2 };
        if (!(a[p[0]] + a[p[1]] + a[p[2]] > threshold))
          continue;
        ++e.triplesRun;
        // q runs 3, 4, 8, 9, ..., 38, 39, which are the 16 positions of tracks 3 and 4.
        for (int q = 3; q < 40; q += (q % 5 == 3 ? 1 : 4)) {
          const int set[4] = { p[0], p[1], p[2], q };
          // With each pulse signed as its dn, d.c is the sum of the magnitudes and energy is c Phi
          // c.
          double c = 0, energy = 0;
          for (int i = 0; i < 4; ++i) {
            c += a[set[i]];
            for (int j = 0; j < 4; ++j)
              energy += sgn(set[i]) * sgn(set[j]) * Correlation(h, set[i], set[j]);
          }
          // The strict comparison keeps the first maximum in loop order, and triplesRun is carried
          // into the new value so the count goes on.
          if (c * c / energy > best) {
            best = c * c / energy;
            e = Expected{ { set[0], set[1], set[2], set[3] }, e.triplesRun };
          }
        }
      }
  return e;
}

} // namespace

TEST(G729AcelpSearch, FindsTheBestOfTheTriplesItMayVisitInEveryCopy)
{
  std::mt19937 rng(21);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  int budgetsRunOut = 0, budgetsLeft = 0;
  for (int trial = 0; trial < 24; ++trial) {
    const std::vector<float> h = Response(rng);
    std::vector<float> dn(40);
    for (float & v : dn)
      v = noise(rng) * (trial % 2 ? 1.0f : 4.0f * std::fabs(noise(rng)));
    Matrix rr{};
    ASSERT_EQ(G729CorrMatrix(h.data(), rr.data()), EngineOk);
    // Every third trial passes offset 40 with an entry budget of 12; the others pass offset 0 with
    // 77.
    const int32_t offset = trial % 3 == 0 ? 40 : 0, entry = trial % 3 == 0 ? 12 : 77;
    // At offset 0 the entry budget is ignored and the allowance is 30 + 75 = 105; at offset 40 it
    // is 12 + 75 = 87.
    const int32_t allowance = (offset == 0 ? 30 : entry) + 75;
    const Expected expected = BruteForce(dn, h, allowance);
    (expected.triplesRun == allowance ? budgetsRunOut : budgetsLeft)++;
    for (const Copy & copy : Copies) {
      if (!HostRunsSlot(&copy - Copies))
        continue;
      for (bool aligned : { true, false }) {
        SCOPED_TRACE(std::string(copy.name) + (aligned ? " aligned" : " unaligned") + " trial " +
                     std::to_string(trial));
        const Outcome o = RunSearch(copy.search, dn, rr, entry, offset, aligned);
        // The returned budget is the allowance less the triples that passed the threshold.
        EXPECT_EQ(o.budget, allowance - expected.triplesRun);
        int found = 0;
        for (int p : expected.positions) {
          EXPECT_EQ(o.code[p], dn[p] >= 0 ? 1.0f : -1.0f) << p;
          found += o.code[p] != 0.0f;
        }
        EXPECT_EQ(found, 4);
        // The fourth-pulse code 2 k3 + t3 - 3 runs 0..15 over tracks 3 and 4. Position 29 has k3 =
        // 5 and t3 = 4, which gives code 11. The three track indices take 3 bits each below it.
        const int k3 = expected.positions[3] / 5, t3 = expected.positions[3] % 5;
        EXPECT_EQ(o.params[0], expected.positions[0] / 5 + 8 * (expected.positions[1] / 5) +
                                 64 * (expected.positions[2] / 5) + 512 * (2 * k3 + t3 - 3));
        int signs = 0;
        for (int i = 0; i < 4; ++i)
          signs |= (dn[expected.positions[i]] >= 0 ? 1 : 0) << i;
        EXPECT_EQ(o.params[1], signs);
      }
    }
  }
  // Both a run cut short by the allowance and a run that finished within it must have occurred.
  EXPECT_GT(budgetsRunOut, 0);
  EXPECT_GT(budgetsLeft, 0);
}

TEST(G729AcelpSearch, NoTriplePassesTheThreshold)
{
  std::mt19937 rng(2);
  const std::vector<float> h = Response(rng);
  Matrix rr{};
  ASSERT_EQ(G729CorrMatrix(h.data(), rr.data()), EngineOk);
  // With all-zero or all-one dn the threshold equals every triple sum (0 or 3), so the strict test
  // rejects all of them.
  for (float value : { 0.0f, 1.0f }) {
    const std::vector<float> dn(40, value);
    for (const Copy & copy : Copies) {
      if (!HostRunsSlot(&copy - Copies))
        continue;
      SCOPED_TRACE(copy.name);
      Outcome o = RunSearch(copy.search, dn, rr, -500, 0);
      EXPECT_EQ(o.budget, 105);
      for (int p = 0; p < 40; ++p)
        EXPECT_EQ(o.code[p], p < 4 ? 1.0f : 0.0f) << p;
      EXPECT_EQ(o.params[0], 0);
      EXPECT_EQ(o.params[1], 15);
      o = RunSearch(copy.search, dn, rr, 7, 40);
      // At offset 40 the allowance is 7 + 75 = 82, and none of it is spent.
      EXPECT_EQ(o.budget, 82);
    }
  }
}

TEST(G729AcelpSearch, ANegativeAllowanceStillRunsOneFourthLoop)
{
  std::mt19937 rng(4);
  const std::vector<float> h = Response(rng);
  Matrix rr{};
  ASSERT_EQ(G729CorrMatrix(h.data(), rr.data()), EngineOk);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  std::vector<float> dn(40);
  for (float & v : dn)
    v = noise(rng);
  const Expected expected = BruteForce(dn, h, 1);
  ASSERT_EQ(expected.triplesRun, 1);
  for (const Copy & copy : Copies) {
    if (!HostRunsSlot(&copy - Copies))
      continue;
    SCOPED_TRACE(copy.name);
    // The allowance -80 + 75 = -5 is already spent, yet the first passing triple still runs and
    // leaves -5 - 1 = -6.
    const Outcome o = RunSearch(copy.search, dn, rr, -80, 40);
    EXPECT_EQ(o.budget, -6);
    for (int p : expected.positions)
      EXPECT_NE(o.code[p], 0.0f) << p;
  }
}

// Tracks 3 and 4 tie at track 3 index 5 and track 4 index 2: the scorer by
// track keeps track 3, the by-index order (generic, and the SSE4.1 and AVX
// copies on an aligned matrix) the lower index.
TEST(G729AcelpSearch, FourthPulseTiesFollowTheCopysOrder)
{
  // abs34 holds track 3's eight entries and then track 4's. The rows are zero, so only the
  // diagonal enters the energy, and entries 5 and 10 score the same.
  alignas(16) float abs34[16] = {}, diag[16], rows[3][128] = {}, work[8];
  for (float & v : diag)
    v = 1.0f;
  abs34[5] = abs34[8 + 2] = 1.0f;
  float psk = 0.0f, alpk = 1e6f;
  int32_t code = 99;
  G729AcelpSearchInnerLoop_Sse2(abs34, diag, rows[0], rows[1], rows[2], 0.0f, 0.0f, &psk, &alpk, &code);
  // Code 10 is track 3 index 5 (2 * 5 + 3 - 3), and code 5 is track 4 index 2 (2 * 2 + 4 - 3).
  EXPECT_EQ(code, 10);
  EXPECT_EQ(psk, 1.0f);
  EXPECT_EQ(alpk, 1.0f);
  psk = 0.0f;
  alpk = 1e6f;
  EXPECT_EQ(G729AcelpSearchInnerLoopAligned_Sse41(abs34, diag, rows[0], rows[1], rows[2], 0.0f, 0.0f, &psk, &alpk,
                                                  work),
            5);
  // Nothing better than the best: -1 and the best unchanged.
  code = 99;
  G729AcelpSearchInnerLoop_Sse2(abs34, diag, rows[0], rows[1], rows[2], 0.0f, 0.0f, &psk, &alpk, &code);
  EXPECT_EQ(code, -1);
  EXPECT_EQ(psk, 1.0f);

  // The whole search on a unit impulse's matrix.
  std::vector<float> h(40, 0.0f), dn(40, 0.1f);
  // A unit impulse makes Phi the identity, so the two magnitude-2 fourth pulses at positions 28
  // and 14 tie exactly.
  h[0] = 1.0f;
  Matrix rr{};
  ASSERT_EQ(G729CorrMatrix(h.data(), rr.data()), EngineOk);
  dn[5 * 3 + 0] = 5.0f;
  dn[5 * 6 + 1] = -5.0f;
  dn[5 * 1 + 2] = 5.0f;
  dn[5 * 5 + 3] = 2.0f;
  dn[5 * 2 + 4] = -2.0f;
  // Each row follows the table order of the copies and gives the code on an aligned matrix, then
  // on an unaligned one.
  const int32_t expectedCode[6][2] = { { 5, 5 }, { 10, 10 }, { 10, 10 }, { 10, 10 }, { 5, 10 }, { 5, 10 } };
  for (const Copy & copy : Copies) {
    const int slot = &copy - Copies;
    if (!HostRunsSlot(slot))
      continue;
    for (int aligned = 1; aligned >= 0; --aligned) {
      const Outcome o = RunSearch(copy.search, dn, rr, 0, 0, aligned);
      EXPECT_EQ(o.params[0], 3 + 8 * 6 + 64 * 1 + 512 * expectedCode[slot][1 - aligned]) << copy.name << aligned;
      EXPECT_EQ(o.code[31], -1.0f);
      EXPECT_EQ(o.code[15], 1.0f);
    }
  }
}

TEST(G729AcelpSearch, FoldsSignsAndChecksPointers)
{
  std::mt19937 rng(8);
  const std::vector<float> h = Response(rng);
  Matrix rr{};
  ASSERT_EQ(G729CorrMatrix(h.data(), rr.data()), EngineOk);
  std::vector<float> dn(40, 1.0f);
  dn[1] = -1.0f;   // track 1 index 0
  const Matrix original = rr;
  Matrix folded = rr;
  std::vector<float> code(40);
  int32_t params[2], budget = 0;
  // The signs of dn are folded into the matrix in place. The entry pairing track 0 index 0 (dn 1)
  // with track 1 index 0 (dn -1) flips; the entry with track 1 index 1 and the diagonal do not.
  ASSERT_EQ(G729AcelpSearch(dn.data(), folded.data(), code.data(), params, &budget, 0), EngineOk);
  EXPECT_EQ(folded[40 + 0], -original[40 + 0]);   // block (0,1), row 0, column 0
  EXPECT_EQ(folded[40 + 1], original[40 + 1]);
  EXPECT_EQ(folded[0], original[0]);

  const std::vector<float> before = code;
  const Matrix rrBefore = folded;
  budget = 5;
  // Each null argument is refused before anything is written, so budget, code and matrix keep
  // their values.
  EXPECT_EQ(G729AcelpSearch(nullptr, folded.data(), code.data(), params, &budget, 0), EngineNullPointer);
  EXPECT_EQ(G729AcelpSearch(dn.data(), nullptr, code.data(), params, &budget, 0), EngineNullPointer);
  EXPECT_EQ(G729AcelpSearch(dn.data(), folded.data(), nullptr, params, &budget, 0), EngineNullPointer);
  EXPECT_EQ(G729AcelpSearch(dn.data(), folded.data(), code.data(), nullptr, &budget, 0), EngineNullPointer);
  EXPECT_EQ(G729AcelpSearch(dn.data(), folded.data(), code.data(), params, nullptr, 0), EngineNullPointer);
  EXPECT_EQ(budget, 5);
  EXPECT_EQ(code, before);
  EXPECT_EQ(folded, rrBefore);
}
