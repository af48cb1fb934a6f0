#include "codec-engine/g729/high_rate_search/high_rate_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using Setup = void (*)(const float *, const float *, const float *, float *, float *, float *, float *);

const Setup Setups[] = { G729AcelpSearchHighRateSetup_Generic, G729AcelpSearchHighRateSetup_Sse2,
                         G729AcelpSearchHighRateSetup_Sse3,    G729AcelpSearchHighRateSetup_Ssse3,
                         G729AcelpSearchHighRateSetup_Sse41,   G729AcelpSearchHighRateSetup_Avx };

double Correlation(const std::vector<float> & h, int p, int q)
{
  double s = 0;
  for (int n = 0; n + std::max(p, q) <= 39; ++n)
    s += double(h[n]) * h[n + std::abs(q - p)];
  return s;
}

} // namespace

// Every copy (the SIMD ones need only SSE2 here) against the definitions.
TEST(G729HighRateSetup, EnergiesNeighbourCorrelationsAndSigns)
{
  std::mt19937 rng(13);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  for (int trial = 0; trial < 4; ++trial) {
    std::vector<float> h(40), sign(40), invSign(40);
    float decay = 1.0f;
    for (int n = 0; n < 40; ++n, decay *= 0.85f)
      h[n] = noise(rng) * decay;
    h[3] = 0.0f;
    for (int p = 0; p < 40; ++p) {
      sign[p] = noise(rng) < 0 ? -1.0f : 1.0f;
      invSign[p] = -sign[p];
    }
    std::vector<float> blocksOf[6];
    for (int slot = 0; slot < 6; ++slot) {
      SCOPED_TRACE(slot);
      std::vector<float> hCopy(41, 7.0f), hNeg(41, 7.0f), diag(41, 7.0f), blocks(G729HighRateBlocksSize + 1, 7.0f);
      Setups[slot](h.data(), sign.data(), invSign.data(), hCopy.data(), hNeg.data(), diag.data(), blocks.data());
      for (int n = 0; n < 40; ++n) {
        EXPECT_EQ(hCopy[n], h[n]);
        EXPECT_EQ(hNeg[n], -h[n]);
      }
      // +0 negates to -0 in the generic copy and to +0 in the others.
      EXPECT_EQ(std::signbit(hNeg[3]), slot == 0);
      EXPECT_EQ(hCopy[40], 7.0f);
      EXPECT_EQ(hNeg[40], 7.0f);
      EXPECT_EQ(diag[40], 7.0f);
      EXPECT_EQ(blocks[G729HighRateBlocksSize], 7.0f);
      for (int p = 0; p < 40; ++p)
        EXPECT_NEAR(diag[8 * (p % 5) + p / 5], 0.5 * Correlation(h, p, p), 1e-5) << p;
      for (int b = 0; b < 5; ++b)
        for (int i = 0; i < 8; ++i)
          for (int j = 0; j < 8; ++j) {
            const int p = 5 * i + b, q = 5 * j + (b + 1) % 5;
            EXPECT_NEAR(blocks[64 * b + 8 * i + j], sign[p] * sign[q] * Correlation(h, p, q), 1e-5)
              << b << " " << i << " " << j;
          }
      blocksOf[slot] = blocks;
    }
    for (int slot = 2; slot < 6; ++slot)
      EXPECT_EQ(blocksOf[slot], blocksOf[1]) << slot;
  }
}
