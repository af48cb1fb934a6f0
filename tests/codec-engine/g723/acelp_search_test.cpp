// The 5.3 kbit/s algebraic-codebook primitives: the backward filter, the
// correlation matrix and the four-pulse search with its budget, at their
// edges, with every slot giving slot 0's outputs.
#include "codec-engine/g723/analysis.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using engine_test::ForEachSlot;
using Samples = std::vector<int16_t>;

// The outputs of one search call.
struct Search
{
  int16_t signs[4] = { 9, 9, 9, 9 };
  int16_t positions[4] = { 9, 9, 9, 9 };
  int16_t grid = 9;
  Samples code = Samples(60, 9);
  int32_t status = 0;

  Search(const Samples & d, std::vector<int32_t> & rr, int16_t & budget)
  {
    status = G723AcelpSearch(d.data(), rr.data(), signs, positions, &grid, code.data(), &budget);
  }
};

// The matrix of a response with one sample: equal energies at positions
// 0..59, none at 60..63, no cross correlations.
std::vector<int32_t> UnitMatrix()
{
  Samples h(60, 0);
  h[0] = 16384;
  std::vector<int32_t> rr(G723AcelpMatrixSize);
  G723AcelpCorrelationMatrix(h.data(), rr.data());
  return rr;
}

TEST(G723AcelpSearch, BackwardFilterScalesToThirteenBits)
{
  ForEachSlot([](int) {
    Samples h(60, 0), x(60, 0), d(60, 7);
    EXPECT_EQ(EngineNullPointer, G723BackwardFilter(nullptr, x.data(), 60, d.data()));
    EXPECT_EQ(EngineBadLength, G723BackwardFilter(h.data(), x.data(), 0, d.data()));
    EXPECT_EQ(7, d[0]);
    ASSERT_EQ(EngineOk, G723BackwardFilter(h.data(), x.data(), 60, d.data()));
    EXPECT_EQ(Samples(60, 0), d);
    h[0] = 1;
    x[0] = 3;
    G723BackwardFilter(h.data(), x.data(), 60, d.data());
    EXPECT_EQ(1, d[0]);   // 6 >> 2
    EXPECT_EQ(0, d[1]);
    // Large correlations: the largest lands in [2^12, 2^13).
    for (int i = 0; i < 60; ++i) {
      h[i] = static_cast<int16_t>(20000 - 300 * i);
      x[i] = static_cast<int16_t>(i & 1 ? -30000 : 30000);
    }
    G723BackwardFilter(h.data(), x.data(), 60, d.data());
    int largest = 0;
    for (int16_t v : d)
      largest = std::max(largest, std::abs(static_cast<int>(v)));
    EXPECT_GE(largest, 1 << 12);
    EXPECT_LT(largest, 1 << 13);
  });
}

TEST(G723AcelpSearch, CorrelationMatrixNormalisation)
{
  ForEachSlot([](int) {
    std::vector<int32_t> rr(G723AcelpMatrixSize, 5);
    Samples h(60, 0);
    EXPECT_EQ(EngineNullPointer, G723AcelpCorrelationMatrix(nullptr, rr.data()));
    EXPECT_EQ(5, rr[0]);
    ASSERT_EQ(EngineOk, G723AcelpCorrelationMatrix(h.data(), rr.data()));
    EXPECT_EQ(std::vector<int32_t>(G723AcelpMatrixSize, 0), rr);
    // Energy exactly 1,048,576,000 keeps the response as it is (the diagonal
    // at position 0 is the energy); one more halves it.
    h[0] = 30720;
    h[1] = 10240;
    G723AcelpCorrelationMatrix(h.data(), rr.data());
    EXPECT_EQ(1048576000, rr[0]);
    h[2] = 1;
    G723AcelpCorrelationMatrix(h.data(), rr.data());
    EXPECT_EQ(15360 * 15360 + 5120 * 5120, rr[0]);
    // A small response is scaled up by (n - 1) / 2 bits: energy 1 has n = 30.
    h.assign(60, 0);
    h[0] = 1;
    G723AcelpCorrelationMatrix(h.data(), rr.data());
    EXPECT_EQ((1 << 14) * (1 << 14), rr[0]);
    // Positions 60..63 correlate to nothing: track 2 and 3 at m = 7.
    h.assign(60, 1000);
    G723AcelpCorrelationMatrix(h.data(), rr.data());
    EXPECT_EQ(0, rr[16 + 7]);
    EXPECT_EQ(0, rr[24 + 7]);
    EXPECT_NE(0, rr[16 + 6]);
  });
}

TEST(G723AcelpSearch, SilenceTakesTheDefaultPulsesAndSavesTheBudget)
{
  ForEachSlot([](int) {
    std::vector<int32_t> rr = UnitMatrix();
    int16_t budget = 120;
    Samples d(60, 0);
    Search s(d, rr, budget);
    ASSERT_EQ(EngineOk, s.status);
    EXPECT_EQ(240, budget);
    EXPECT_EQ(0, s.grid);
    for (int t = 0; t < 4; ++t) {
      EXPECT_EQ(2 * t, s.positions[t]);
      EXPECT_EQ(1, s.signs[t]);
    }
    Samples code(60, 0);
    code[0] = code[2] = code[4] = code[6] = 1;
    EXPECT_EQ(code, s.code);
    // Null pointers write nothing.
    int16_t kept = 5;
    EXPECT_EQ(EngineNullPointer, G723AcelpSearch(d.data(), rr.data(), s.signs, s.positions, &s.grid, nullptr, &kept));
    EXPECT_EQ(5, kept);
  });
}

// With equal pulse energies the search maximises the folded sum: pairs
// summing below zero turn their sign, the odd grid wins here, and track 2
// ends at position 61 (no energy, no target), which is coded but not
// placed.
TEST(G723AcelpSearch, SignsGridAndPulsesOutsideTheSubframe)
{
  ForEachSlot([](int) {
    Samples d(60, 0);
    d[0] = 100;
    d[1] = 3000;      // track 0, odd
    d[10] = -2000;
    d[11] = -2500;    // sum below zero: sign -1, folded (2000, 2500)
    d[6] = 0;
    d[7] = 3000;      // track 3, odd
    d[20] = -32768;
    d[21] = 10;       // folded (-32768, -10): the negation keeps -32768, and
                      // no three-pulse sum with it wraps
    d[40] = 5;
    d[41] = -5;       // sum 0 keeps sign +1
    std::vector<int32_t> rr = UnitMatrix();
    int16_t budget = 120;
    Search s(d, rr, budget);
    ASSERT_EQ(EngineOk, s.status);
    EXPECT_EQ(1, s.grid);
    const int16_t positions[4] = { 1, 11, 61, 7 };
    const int16_t signs[4] = { 1, -1, 1, 1 };
    for (int t = 0; t < 4; ++t) {
      EXPECT_EQ(positions[t], s.positions[t]) << t;
      EXPECT_EQ(signs[t], s.signs[t]) << t;
    }
    Samples code(60, 0);
    code[1] = 1;
    code[11] = -1;
    code[7] = 1;
    EXPECT_EQ(code, s.code);
  });
}

// The search leaves the cross blocks as their Q15 values times the signs of
// their positions, the diagonal as it was; a second search folds again.
TEST(G723AcelpSearch, SignsFoldIntoTheMatrix)
{
  std::mt19937 random(4);
  Samples h(60), d(60);
  for (int i = 0; i < 60; ++i) {
    h[i] = static_cast<int16_t>(static_cast<int>(random() % 16001) - 8000);
    d[i] = static_cast<int16_t>(static_cast<int>(random() % 8001) - 4000);
  }
  ForEachSlot([&](int) {
    std::vector<int32_t> rr(G723AcelpMatrixSize);
    G723AcelpCorrelationMatrix(h.data(), rr.data());
    const std::vector<int32_t> before = rr;
    int16_t budget = 120;
    Search first(d, rr, budget);
    int sigma[32];
    for (int q = 0; q < 32; ++q)
      sigma[q] = q < 30 && d[2 * q] + d[2 * q + 1] < 0 ? -1 : 1;
    for (int i = 0; i < 32; ++i)
      EXPECT_EQ(before[i], rr[i]);
    const int pairs[6][2] = { { 0, 1 }, { 0, 2 }, { 0, 3 }, { 1, 2 }, { 1, 3 }, { 2, 3 } };
    std::vector<int32_t> twice(rr);
    for (int b = 0; b < 6; ++b)
      for (int m1 = 0; m1 < 8; ++m1)
        for (int m2 = 0; m2 < 8; ++m2) {
          const int at = 32 + 64 * b + 8 * m1 + m2;
          const int signs = sigma[4 * m1 + pairs[b][0]] * sigma[4 * m2 + pairs[b][1]];
          EXPECT_EQ((before[at] >> 15) * signs, rr[at]) << at;
          twice[at] = (rr[at] >> 15) * signs;
        }
    Search second(d, rr, budget);
    EXPECT_EQ(twice, rr);
  });
}

TEST(G723AcelpSearch, EqualGridsTakeTheEvenOne)
{
  ForEachSlot([](int) {
    Samples d(60, 0);
    for (int i = 0; i < 60; ++i)
      d[i] = static_cast<int16_t>(100 + 10 * (i / 2));   // pairs equal: even and odd sums tie
    std::vector<int32_t> rr = UnitMatrix();
    int16_t budget = 120;
    Search s(d, rr, budget);
    EXPECT_EQ(0, s.grid);
    for (int t = 0; t < 4; ++t)
      EXPECT_EQ(0, s.positions[t] & 1);
  });
}

// Seeded responses and targets: every slot gives slot 0's matrix and pulses.
TEST(G723AcelpSearch, EverySlotMatchesSlotZero)
{
  std::mt19937 random(5301);
  for (int round = 0; round < 16; ++round) {
    Samples h(60), x(60);
    const int amplitude = 500 + 2000 * round;
    for (int i = 0; i < 60; ++i) {
      h[i] = static_cast<int16_t>((static_cast<int>(random() % (2 * amplitude + 1)) - amplitude) / (1 + i / 8));
      x[i] = static_cast<int16_t>(static_cast<int>(random() % 20001) - 10000);
    }
    std::vector<std::vector<int32_t>> bySlot;
    ForEachSlot([&](int) {
      Samples d(60);
      std::vector<int32_t> rr(G723AcelpMatrixSize);
      G723BackwardFilter(h.data(), x.data(), 60, d.data());
      G723AcelpCorrelationMatrix(h.data(), rr.data());
      int16_t budget = static_cast<int16_t>(round * 10 - 100);
      Search s(d, rr, budget);
      std::vector<int32_t> all(rr);
      all.insert(all.end(), d.begin(), d.end());
      all.insert(all.end(), s.code.begin(), s.code.end());
      all.insert(all.end(), { s.positions[0], s.positions[1], s.positions[2], s.positions[3], s.signs[0],
                              s.signs[1], s.signs[2], s.signs[3], s.grid, budget });
      bySlot.push_back(all);
    });
    for (size_t s = 1; s < bySlot.size(); ++s)
      EXPECT_EQ(bySlot[0], bySlot[s]) << "round " << round << " slot " << s;
  }
}

TEST(G723AcelpSearch, NamedCopiesArePresent)
{
  const void * copies[] = {
    reinterpret_cast<const void *>(&G723BackwardFilter_Generic), reinterpret_cast<const void *>(&G723BackwardFilter_Sse2),
    reinterpret_cast<const void *>(&G723BackwardFilter_Sse3), reinterpret_cast<const void *>(&G723BackwardFilter_Ssse3),
    reinterpret_cast<const void *>(&G723BackwardFilter_Sse41), reinterpret_cast<const void *>(&G723BackwardFilter_Avx),
    reinterpret_cast<const void *>(&G723AcelpCorrelationMatrix_Generic),
    reinterpret_cast<const void *>(&G723AcelpCorrelationMatrix_Sse2),
    reinterpret_cast<const void *>(&G723AcelpCorrelationMatrix_Sse3),
    reinterpret_cast<const void *>(&G723AcelpCorrelationMatrix_Ssse3),
    reinterpret_cast<const void *>(&G723AcelpCorrelationMatrix_Sse41),
    reinterpret_cast<const void *>(&G723AcelpCorrelationMatrix_Avx),
    reinterpret_cast<const void *>(&G723AcelpSearch_Generic), reinterpret_cast<const void *>(&G723AcelpSearch_Sse2),
    reinterpret_cast<const void *>(&G723AcelpSearch_Sse3), reinterpret_cast<const void *>(&G723AcelpSearch_Ssse3),
    reinterpret_cast<const void *>(&G723AcelpSearch_Sse41), reinterpret_cast<const void *>(&G723AcelpSearch_Avx),
  };
  for (size_t i = 0; i < sizeof(copies) / sizeof(copies[0]); ++i)
    for (size_t j = i + 1; j < (i / 6 + 1) * 6; ++j)
      EXPECT_NE(copies[i], copies[j]) << i << " " << j;
}

} // namespace
