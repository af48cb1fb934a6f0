// The pseudo-float noise-suppression gain of mode 2: the square roots, the
// gain limits, and noise against speech bins.
#include "codec-engine/echo/spectral_gain/spectral_gain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

double Value(EcPseudoFloat x)
{
  return x.mantissa / 32768.0 * std::ldexp(1.0, x.exponent);
}

struct Gain
{
  Gain() { EXPECT_EQ(EcSpectralGainInit(0, &state), 0); }
  // One call on bins of the given magnitudes (real parts, alternating
  // signs); the scaled bins.
  std::vector<int32_t> Run(const std::vector<int32_t> & magnitudes, int32_t freeze, int32_t apply)
  {
    std::vector<int32_t> bins(2 * EcSpectralGainBins);
    for (int i = 0; i < EcSpectralGainBins; ++i) {
      bins[size_t(2 * i)] = (i % 2 ? -1 : 1) * magnitudes[size_t(i)];
      bins[size_t(2 * i + 1)] = magnitudes[size_t(i)] / 2;
    }
    EXPECT_EQ(EcSpectralGain(&state, bins.data(), freeze, apply), 0);
    return bins;
  }
  EcSpectralGainState state;
};

} // namespace

TEST(EcSpectralGain, SquareRoots)
{
  EXPECT_EQ(EcSqrt16(4), 1);
  EXPECT_EQ(EcSqrt16(25), 4);
  for (uint32_t x : { 1u << 29, 700000000u, 32767u << 15 }) {
    const double exact = std::sqrt(double(x));
    EXPECT_LE(EcSqrt16(x), exact);
    EXPECT_GE(EcSqrt16(x), exact - 14.0);
  }
  for (const EcPseudoFloat & x : { EcPseudoFloat{ 1, 16384 }, EcPseudoFloat{ 4, 20000 }, EcPseudoFloat{ -3, 30000 },
                                   EcPseudoFloat{ -6, 16384 } }) {
    const EcPseudoFloat root = EcPseudoFloatSqrt(x.exponent, x.mantissa);
    EXPECT_GE(root.mantissa, 16384);
    EXPECT_LE(root.mantissa, 32767);
    EXPECT_NEAR(Value(root), std::sqrt(Value(x)), 2e-3 * std::sqrt(Value(x)));
  }
  EXPECT_EQ(EcPseudoFloatSqrt(0, 0).mantissa, 0);
}

TEST(EcSpectralGain, NoiseFallsToTheFloorSpeechPasses)
{
  Gain gain;
  const std::vector<int32_t> zeros(EcSpectralGainBins, 0);
  // No power and no noise yet: gain 1.0, bins untouched.
  EXPECT_EQ(gain.Run(zeros, 0, 1), std::vector<int32_t>(2 * EcSpectralGainBins, 0));
  std::vector<int32_t> noise(EcSpectralGainBins, 40000);
  std::vector<int32_t> out;
  for (int i = 0; i < 3000; ++i)
    out = gain.Run(noise, 0, 1);
  // Steady noise sits at the floor of 0.125.
  EXPECT_EQ(out[0], (40000 * 2048) >> 14);
  // A bin far above its noise passes nearly whole within a few calls.
  std::vector<int32_t> speech = noise;
  speech[5] = 4000000;
  for (int i = 0; i < 20; ++i)
    out = gain.Run(speech, 1, 1);
  EXPECT_GT(-out[10], 3600000);
  EXPECT_LE(-out[10], 4000000);
  EXPECT_EQ(out[0], (40000 * 2048) >> 14);
  // Without apply the bins stay, the estimates still move.
  const EcPseudoFloat before = gain.state.speechPower[5];
  std::vector<int32_t> plain = gain.Run(zeros, 0, 0);
  EXPECT_EQ(plain, std::vector<int32_t>(2 * EcSpectralGainBins, 0));
  EXPECT_NE(Value(gain.state.speechPower[5]), Value(before));
  // The most negative value saturates to the largest magnitude.
  std::vector<int32_t> bins(2 * EcSpectralGainBins, INT32_MIN);
  EXPECT_EQ(EcSpectralGain(&gain.state, bins.data(), 0, 1), 0);
  EXPECT_LT(bins[0], 0);
}

// Mode 2's names for the stage: the same state and the same bins.
TEST(EcSpectralGain, BinGainNamesAreTheStage)
{
  EcSpectralGainState named, plain;
  memset(&named, 0x5A, sizeof named);
  memset(&plain, 0xA5, sizeof plain);
  EXPECT_EQ(EcBinGainInit(&named), 0);
  EXPECT_EQ(EcSpectralGainInit(0, &plain), 0);
  EXPECT_EQ(0, memcmp(&named, &plain, sizeof named));
  std::vector<int32_t> a(2 * EcSpectralGainBins), b;
  for (int round = 0; round < 50; ++round) {
    for (size_t i = 0; i < a.size(); ++i)
      a[i] = int32_t((i * 7919 + round * 104729) % 200001) - 100000;
    b = a;
    EXPECT_EQ(EcBinGainUpdate(&named, a.data(), round % 3 == 0, round % 2), 0);
    EXPECT_EQ(EcSpectralGain(&plain, b.data(), round % 3 == 0, round % 2), 0);
    EXPECT_EQ(a, b);
  }
  EXPECT_EQ(0, memcmp(&named, &plain, sizeof named));
}
