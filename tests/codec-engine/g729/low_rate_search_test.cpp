/*
 * Tests the low-rate ACELP steps. G729CorrMatrixLowRate packs correlations of the impulse response
 * h into a matrix of G729_LOW_RATE_MATRIX_SIZE floats. G729AcelpSearchLowRate picks two signed
 * pulses from their position tables against a target dn and returns the codeword, its filtered
 * version y and two index words. Correlation supplies a double-precision reference, an exhaustive
 * scoring of all 16 x 32 position pairs gives the expected choice, and the SIMD slots must also
 * match SinglePrecisionCorrelation bit for bit. Search builds a fresh matrix before each search
 * and passes its own copy of dn.
 */
#include "codec-engine/core/status.h"
#include "codec-engine/g729/low_rate_search/low_rate_search.h"
#include "codec-engine/g729/g729_signals.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

using namespace engine_test;

namespace {

using Matrix = std::array<float, G729_LOW_RATE_MATRIX_SIZE>;

// Track offsets of the eight 8 x 8 cross blocks: block b pairs rows at positions 5i + Blocks[b][0]
// with columns at 5j + Blocks[b][1].
const int Blocks[8][2] = { { 0, 1 }, { 1, 1 }, { 0, 3 }, { 3, 4 }, { 1, 2 }, { 1, 3 }, { 1, 4 }, { 2, 3 } };

// Sums h[k] h[k + |q - p|] while k + max(p, q) <= 39, i.e. the response truncated at the end of
// the 40-sample subframe. For example, p = 3 and q = 7 give d = 4 and k = 0..32.
double Correlation(const std::vector<float> & h, int p, int q)
{
  double s = 0;
  const int d = std::abs(q - p);
  for (int k = 0; k + std::max(p, q) <= 39; ++k)
    s += static_cast<double>(h[k]) * h[k + d];
  return s;
}

// The correlation as the SIMD copies form it: single-precision products added
// to a single-precision sum in the chain's order, from h[0] on. The stores
// through volatile round each step to single precision on any unit.
float SinglePrecisionCorrelation(const std::vector<float> & h, int p, int q)
{
  volatile float s = 0.0f;
  const int d = std::abs(q - p);
  for (int k = 0; k + std::max(p, q) <= 39; ++k) {
    volatile float product = h[k] * h[k + d];
    s = s + product;
  }
  return s;
}

// A decaying, sign-changing response like a weighted synthesis filter's.
std::vector<float> Response(std::mt19937 & rng)
{
  return DecayingResponse(rng, 0.88f);
}

std::vector<float> Target(std::mt19937 & rng)
{
  // 40 Gaussian target samples with standard deviation 100.
  std::normal_distribution<float> noise(0.0f, 100.0f);
  std::vector<float> dn(40);
  for (float & v : dn)
    v = noise(rng);
  return dn;
}

Matrix MatrixOf(const std::vector<float> & h)
{
  Matrix rr{};
  EXPECT_EQ(G729CorrMatrixLowRate(h.data(), rr.data()), EngineOk);
  return rr;
}

struct Result
{
  std::vector<float> code, y;
  // indexes[0] packs the Gray-coded table indices of both pulses, and indexes[1] holds their sign
  // bits, as the search test decodes them.
  int32_t indexes[2];
};

// dn is taken by value because the search writes into it. Indexes start at -1 so that an unwritten
// word is noticed.
Result Search(std::vector<float> dn, const std::vector<float> & h)
{
  Matrix rr = MatrixOf(h);
  Result r{ std::vector<float>(40), std::vector<float>(40), { -1, -1 } };
  EXPECT_EQ(G729AcelpSearchLowRate(dn.data(), rr.data(), h.data(), r.code.data(), r.y.data(), r.indexes), EngineOk);
  return r;
}

// Undoes a Gray code by XORing every right shift of g: g = 6 (110) gives 6 ^ 3 ^ 1 = 4, and 4
// Gray-codes back to 4 ^ 2 = 6.
int InverseGray(int g)
{
  int n = 0;
  for (; g; g >>= 1)
    n ^= g;
  return n;
}

} // namespace

TEST(G729LowRateSearch, MatrixHoldsEnergiesAndTheEightTrackPairs)
{
  std::mt19937 rng(7);
  for (int trial = 0; trial < 4; ++trial) {
    const std::vector<float> h = Response(rng);
    ForEachSlot([&](int slot) {
      // Eight guard entries set to 77 past the matrix reveal any write beyond
      // G729_LOW_RATE_MATRIX_SIZE.
      std::vector<float> rr(G729_LOW_RATE_MATRIX_SIZE + 8, 77.0f);
      ASSERT_EQ(Checked([&] { return G729CorrMatrixLowRate(h.data(), rr.data()); }), EngineOk);
      // Slot 0 sums in double precision; the others bit for bit in order.
      auto expect = [&](float entry, int p, int q) {
        EXPECT_NEAR(entry, Correlation(h, p, q), 1e-5) << p << " " << q;
        if (slot > 0)
          EXPECT_EQ(entry, SinglePrecisionCorrelation(h, p, q)) << p << " " << q;
      };
      for (int p = 0; p < 40; ++p)
        expect(rr[8 * (p % 5) + p / 5], p, p);
      for (int b = 0; b < 8; ++b)
        for (int i = 0; i < 8; ++i)
          for (int j = 0; j < 8; ++j)
            expect(rr[40 + 64 * b + 8 * i + j], 5 * i + Blocks[b][0], 5 * j + Blocks[b][1]);
      for (int i = 0; i < 8; ++i)
        EXPECT_EQ(rr[104 + 9 * i], rr[8 + i]);
      for (size_t e = G729_LOW_RATE_MATRIX_SIZE; e < rr.size(); ++e)
        EXPECT_EQ(rr[e], 77.0f);
    });
    // The SIMD slots share one single-precision code.
    Matrix sse2{}, sse3{}, ssse3{};
    // The per-ISA copies are called directly, outside ForEachSlot.
    G729CorrMatrixLowRate_Sse2(h.data(), sse2.data());
    G729CorrMatrixLowRate_Sse3(h.data(), sse3.data());
    G729CorrMatrixLowRate_Ssse3(h.data(), ssse3.data());
    EXPECT_EQ(sse2, sse3);
    EXPECT_EQ(sse2, ssse3);
  }
}

TEST(G729LowRateSearch, MatrixOfShortResponses)
{
  ForEachSlot([&](int) {
    std::vector<float> h(40, 0.0f);
    Matrix rr = MatrixOf(h);
    for (float v : rr)
      EXPECT_EQ(v, 0.0f);
    h[0] = 1.0f;
    rr = MatrixOf(h);
    for (int e = 0; e < G729_LOW_RATE_MATRIX_SIZE; ++e) {
      // With only h[0] = 1, every correlation at distance d > 0 is 0 and every energy is 1. So
      // only the 40 energies and the eight diagonal entries of block 1 are 1.
      const bool energy = e < 40 || (e >= 104 && e < 168 && (e - 104) % 9 == 0);
      EXPECT_EQ(rr[e], energy ? 1.0f : 0.0f) << e;
    }
    h[1] = 1.0f;
    rr = MatrixOf(h);
    // With h[0] = h[1] = 1, the energy at p is 2 while p + 1 <= 39, but 1 at p = 39, which is
    // stored at 8 * 4 + 7 = 39.
    EXPECT_EQ(rr[39], 1.0f);
    for (int e = 0; e < 39; ++e)
      EXPECT_EQ(rr[e], 2.0f) << e;
    for (int b = 0; b < 8; ++b)
      for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
          // At i == j the distance is Blocks[b][1] - Blocks[b][0]: 1 for blocks 0, 3, 4 and 7,
          // which gives 1. It is 0 for block 1, which gives energy 2, and 2 or 3 elsewhere, which
          // gives 0. Every i != j entry is at least 4 apart.
          const bool near = b == 0 || b == 3 || b == 4 || b == 7;
          const float expected = i != j ? 0.0f : b == 1 ? 2.0f : near ? 1.0f : 0.0f;
          EXPECT_EQ(rr[40 + 64 * b + 8 * i + j], expected) << b << " " << i << " " << j;
        }
  });
  float rr[4] = { 5.0f };
  const float h[40] = {};
  EXPECT_EQ(G729CorrMatrixLowRate(nullptr, rr), EngineNullPointer);
  EXPECT_EQ(G729CorrMatrixLowRate(h, nullptr), EngineNullPointer);
  // A refused call leaves rr untouched.
  EXPECT_EQ(rr[0], 5.0f);
}

// Every one of the 16 x 32 pairs scored from the definition: the search
// picks the best, and its outputs describe it.
TEST(G729LowRateSearch, ChoosesTheBestOfAll512PairsInEverySlot)
{
  std::mt19937 rng(11);
  for (int trial = 0; trial < 40; ++trial) {
    const std::vector<float> h = Response(rng), dn = Target(rng);
    double best = -1;
    int best0 = -1, best1 = -1;
    for (int i0 = 0; i0 < 16; ++i0)
      for (int i1 = 0; i1 < 32; ++i1) {
        const int p0 = G729LowRatePulse0Positions[i0], p1 = G729LowRatePulse1Positions[i1];
        // The sign follows the target; a non-negative value, including -0, gives +1.
        const double s0 = dn[p0] >= 0 ? 1 : -1, s1 = dn[p1] >= 0 ? 1 : -1;
        const double dc = s0 * dn[p0] + s1 * dn[p1];
        const double energy = Correlation(h, p0, p0) + Correlation(h, p1, p1) + 2 * s0 * s1 * Correlation(h, p0, p1);
        // The score is the squared correlation over the energy of the filtered two-pulse codeword.
        // Strict > keeps the first maximum in i0, i1 order.
        if (dc * dc / energy > best) {
          best = dc * dc / energy;
          best0 = p0;
          best1 = p1;
        }
      }
    std::vector<Result> results;
    // Every slot must match the reference and also slot 0.
    ForEachSlot([&](int) { results.push_back(Search(dn, h)); });
    for (const Result & r : results) {
      SCOPED_TRACE(trial);
      // The low 4 bits hold the Gray-coded pulse-0 table index; the bits above hold the pulse-1
      // index.
      const int p0 = G729LowRatePulse0Positions[InverseGray(r.indexes[0] & 15)];
      const int p1 = G729LowRatePulse1Positions[InverseGray(r.indexes[0] >> 4)];
      EXPECT_EQ(p0, best0);
      EXPECT_EQ(p1, best1);
      // Bit 0 of indexes[1] is the sign of pulse 0 and bit 1 is the sign of pulse 1; a set bit
      // means positive.
      const float s0 = (r.indexes[1] & 1) ? 1.0f : -1.0f, s1 = (r.indexes[1] & 2) ? 1.0f : -1.0f;
      EXPECT_EQ(s0, dn[p0] >= 0 ? 1.0f : -1.0f);
      EXPECT_EQ(s1, dn[p1] >= 0 ? 1.0f : -1.0f);
      for (int n = 0; n < 40; ++n) {
        EXPECT_EQ(r.code[n], (n == p0 ? s0 : 0.0f) + (n == p1 ? s1 : 0.0f)) << n;
        double filtered = 0;
        for (int k = 0; k <= n; ++k)
          filtered += static_cast<double>(r.code[k]) * h[n - k];
        EXPECT_NEAR(r.y[n], filtered, 1e-5) << n;
      }
      EXPECT_EQ(r.code, results[0].code);
      EXPECT_EQ(r.y, results[0].y);
      EXPECT_EQ(r.indexes[0], results[0].indexes[0]);
      EXPECT_EQ(r.indexes[1], results[0].indexes[1]);
    }
  }
}

TEST(G729LowRateSearch, DefaultsAndOneStrongPosition)
{
  std::mt19937 rng(3);
  const std::vector<float> h = Response(rng);
  ForEachSlot([&](int) {
    // Both zeros count as non-negative, so both give positive signs.
    for (float zero : { 0.0f, -0.0f }) {
      std::vector<float> dn(40, zero);
      Matrix rr = MatrixOf(h);
      std::vector<float> code(40), y(40);
      int32_t indexes[2];
      ASSERT_EQ(G729AcelpSearchLowRate(dn.data(), rr.data(), h.data(), code.data(), y.data(), indexes), EngineOk);
      // An all-zero target yields pulses at 0 and 3, both positive.
      EXPECT_EQ(indexes[0], 1);
      EXPECT_EQ(indexes[1], 3);
      for (int n = 0; n < 40; ++n) {
        EXPECT_EQ(code[n], n == 0 || n == 3 ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(y[n], h[n] + (n >= 3 ? h[n - 3] : 0.0f));
        // The zeros in dn keep their signs.
        EXPECT_TRUE(std::signbit(dn[n]) == std::signbit(zero));
      }
    }
    // With a unit response and one negative sample at 6, both pulses land on 6 with negative
    // signs. This gives code[6] = -2, y equal to code, and both sign bits clear.
    std::vector<float> unit(40, 0.0f), dn(40, 0.0f);
    unit[0] = 1.0f;
    dn[6] = -5.0f;
    const Result r = Search(dn, unit);
    EXPECT_EQ(r.indexes[0], 339);
    EXPECT_EQ(r.indexes[1], 0);
    for (int n = 0; n < 40; ++n) {
      EXPECT_EQ(r.code[n], n == 6 ? -2.0f : 0.0f);
      EXPECT_EQ(r.y[n], n == 6 ? -2.0f : 0.0f);
    }
  });
}

TEST(G729LowRateSearch, ConsumesItsInputsAndChecksPointers)
{
  std::mt19937 rng(5);
  const std::vector<float> h = Response(rng);
  std::vector<float> dn = Target(rng), code(40), y(40);
  Matrix rr = MatrixOf(h);
  int32_t first[2], second[2];
  ASSERT_EQ(G729AcelpSearchLowRate(dn.data(), rr.data(), h.data(), code.data(), y.data(), first), EngineOk);
  // After the search dn holds only non-negative values.
  for (float v : dn)
    EXPECT_GE(v, 0.0f);
  // Again on the consumed inputs: same positions, both signs positive.
  ASSERT_EQ(G729AcelpSearchLowRate(dn.data(), rr.data(), h.data(), code.data(), y.data(), second), EngineOk);
  EXPECT_EQ(second[0], first[0]);
  // 3 means both sign bits are set.
  EXPECT_EQ(second[1], 3);

  const std::vector<float> dnBefore = dn;
  const Matrix rrBefore = rr;
  float * f = dn.data();
  for (int missing = 0; missing < 6; ++missing) {
    // Each of the six pointers is made null in turn, and each call must return EngineNullPointer.
    EXPECT_EQ(G729AcelpSearchLowRate(missing == 0 ? nullptr : f, missing == 1 ? nullptr : rr.data(),
                                     missing == 2 ? nullptr : h.data(), missing == 3 ? nullptr : code.data(),
                                     missing == 4 ? nullptr : y.data(), missing == 5 ? nullptr : first),
              EngineNullPointer)
      << missing;
  }
  // The refused calls changed neither dn nor rr.
  EXPECT_EQ(dn, dnBefore);
  EXPECT_EQ(rr, rrBefore);
}
