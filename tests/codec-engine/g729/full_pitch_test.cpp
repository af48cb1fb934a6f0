/*
 * Tests the full encoder's pitch steps. It checks the weighting gammas, which take spectral ratios
 * and the LSF spacing and keep flatness state in the record between calls, then open-loop pitch on
 * pulse trains and the one-third-resolution interpolation of correlations. It also checks the
 * closed-loop search against a target built at a known lag, and the normalised correlation against
 * a double-precision definition in every slot. The helpers build an encoder record, two subframes
 * of LSFs and decaying pulse trains.
 */
#include "codec-engine/g729/coder/coder_state.h"
#include "codec-engine/g729/coder/full_pitch.h"
#include "codec-engine/g729/pitch_correlation/pitch_correlation.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// An encoder record of kind 0 with its own scratch bank, initialised once in the constructor; the
// size and attach results go unchecked.
struct Encoder
{
  std::vector<uint64_t> memory, scratch;
  G729EncoderState * state;
  Encoder()
  {
    int32_t size = 0;
    G729GetEncoderStateSize(0, &size);
    // size / 8 + 1 words always cover size bytes: 100 bytes take 13 words (104 bytes), and 96
    // bytes take 13 words as well.
    memory.assign(size / 8 + 1, 0);
    scratch.assign(G729ScratchBytes / 8, 0);
    state = reinterpret_cast<G729EncoderState *>(memory.data());
    G729AttachScratch(state, scratch.data());
    EXPECT_EQ(G729EncoderInit(state, 0, 0), 0);
  }
};

// Two subframes of ten LSFs, 0.3 to 2.1 in steps of 0.2, with one pair of each subframe narrowed.
std::vector<float> Lsf(float spacing)
{
  std::vector<float> lsf(20);
  for (int i = 0; i < 10; ++i)
    lsf[i] = lsf[10 + i] = 0.3f + 0.2f * i;
  lsf[14] = lsf[13] + spacing;   // the narrowest pair of subframe 2
  // Subframe 1's pair stays 0.1 apart, so only subframe 2's narrowest spacing changes with the
  // argument.
  lsf[4] = lsf[3] + 0.1f;
  return lsf;
}

// A decaying pulse train of the period, one pulse at sample 150.
std::vector<float> PulseTrain(int period, size_t length)
{
  std::vector<float> x(length, 0.0f);
  // The first pulse sits at 150 % period, so one pulse always lands on sample 150: for period 37
  // the pulses start at 2 and run 2, 39, 76, 113, 150.
  for (size_t i = 150 % period; i < length; i += period)
    for (int j = 0; j < 6 && i + j < length; ++j)
      x[i + j] = 1000.0f * std::pow(-0.6f, float(j));
  return x;
}

} // namespace

TEST(G729FullPitch, WeightingFollowsTheSpectrumsFlatness)
{
  Encoder e;
  float gammas[4];
  const float flat[2] = { 0.1f, 0.1f };
  std::vector<float> lsf = Lsf(0.06f);
  G729WeightingGammas(e.state, flat, lsf.data(), gammas);
  EXPECT_EQ(gammas[0], 0.94f);
  EXPECT_EQ(gammas[1], 0.6f);
  EXPECT_EQ(gammas[3], 0.6f);
  EXPECT_EQ(e.state->flatSpectrum, 1);
  // A steep spectrum clears the flag in subframe 2; subframe 1 still sees the
  // mean with the previous frame's ratios.
  const float steep[2] = { -0.99f, 0.7f };
  G729WeightingGammas(e.state, steep, lsf.data(), gammas);
  EXPECT_EQ(gammas[0], 0.94f);
  EXPECT_EQ(gammas[2], 0.98f);
  EXPECT_NEAR(gammas[3], 1.0f - 6 * 0.06f, 1e-5);
  EXPECT_EQ(e.state->flatSpectrum, 0);
  EXPECT_NEAR(e.state->larMemory[0], std::log10(0.01 / 1.99), 1e-5);
  for (float spacing : { 0.01f, 0.2f }) {
    lsf = Lsf(spacing);
    G729WeightingGammas(e.state, steep, lsf.data(), gammas);
    EXPECT_EQ(gammas[3], spacing < 0.05f ? 0.7f : 0.4f) << spacing;
  }
  // Back to flat once a ratio leaves the steep region.
  G729WeightingGammas(e.state, flat, lsf.data(), gammas);
  EXPECT_EQ(e.state->flatSpectrum, 1);
}

TEST(G729FullPitch, OpenLoopPrefersTheShortestStrongPeriod)
{
  for (int period : { 25, 37, 60, 97, 131 }) {
    const std::vector<float> w = PulseTrain(period, 223);
    // The pointer leaves 143 samples of history before it and 80 samples after it.
    EXPECT_EQ(G729OpenLoopPitchFull(w.data() + 143), period) << period;
  }
}

TEST(G729FullPitch, InterpolationUsesTheThirdResolutionFilter)
{
  std::vector<float> corr(9, 0.0f);
  corr[4] = 1.0f;
  // With a single unit peak, each result is the filter tap for that fraction scaled by 1/32768,
  // and the same for either sign.
  EXPECT_FLOAT_EQ(G729InterpolCorr(corr.data() + 4, 0), 29519.0f / 32768.0f);
  EXPECT_FLOAT_EQ(G729InterpolCorr(corr.data() + 4, 1), 24906.0f / 32768.0f);
  EXPECT_FLOAT_EQ(G729InterpolCorr(corr.data() + 4, -1), 24906.0f / 32768.0f);
  EXPECT_FLOAT_EQ(G729InterpolCorr(corr.data() + 4, 2), 13896.0f / 32768.0f);
  EXPECT_FLOAT_EQ(G729InterpolCorr(corr.data() + 4, -2), 13896.0f / 32768.0f);
  // Between two equal neighbours the middle is as high as either third.
  corr[5] = 1.0f;
  // Fraction 1 about index 4 and fraction -2 about index 5 both name the point 4 + 1/3.
  EXPECT_FLOAT_EQ(G729InterpolCorr(corr.data() + 4, 1), G729InterpolCorr(corr.data() + 5, -2));
}

// A target that is the filtered excitation at a known lag: the search finds
// that lag, and the adaptive vector it leaves is the lagged excitation.
TEST(G729FullPitch, ClosedLoopFindsTheLagOfTheTarget)
{
  std::vector<float> h(40, 0.0f);
  for (int i = 0; i < 40; ++i)
    h[i] = std::pow(0.7f, float(i)) * (i % 2 ? -1.0f : 1.0f);
  for (int lag : { 30, 52, 90 }) {
    // The 154 samples before the subframe give the search history for lags up to 93.
    std::vector<float> excitation(154 + 40);
    for (size_t i = 0; i < excitation.size(); ++i)
      excitation[i] = float(std::sin(0.37 * i) * 500 + std::sin(1.3 * i * i) * 300);
    float * exc = excitation.data() + 154;
    std::vector<float> x(40);
    for (int n = 0; n < 40; ++n) {
      double s = 0;
      for (int j = 0; j <= n; ++j)
        s += h[j] * exc[n - j - lag];
      x[n] = float(s);
    }
    // The search range is the true lag ± 3.
    const int tMin = lag - 3, tMax = lag + 3;
    for (int subframe : { 0, 1 }) {
      for (int lowRate : { 0, 1 }) {
        // The search writes its adaptive vector into the buffer, so each run starts from a fresh
        // copy.
        std::vector<float> copy = excitation;
        int32_t found = 0, fraction = 9;
        G729PitchSearch(x.data(), h.data(), copy.data() + 154, tMin, tMax, subframe, lowRate, &found, &fraction);
        EXPECT_EQ(found, lag) << lag << " " << subframe << " " << lowRate;
        EXPECT_EQ(fraction, 0) << lag << " " << subframe << " " << lowRate;
        // The adaptive vector left behind follows the lagged excitation.
        double cross = 0, own = 0, lagged = 0;
        // Only the first lag samples are compared: beyond them, exc[n - lag] reads the original
        // subframe, not the repetition the search writes.
        for (int n = 0; n < 40 && n < lag; ++n) {
          cross += double(copy[154 + n]) * exc[n - lag];
          own += double(copy[154 + n]) * copy[154 + n];
          lagged += double(exc[n - lag]) * exc[n - lag];
        }
        EXPECT_GT(cross / std::sqrt(own * lagged), 0.9) << lag;
      }
    }
  }
}

TEST(G729FullPitch, NormalisedCorrelationPeaksAtTheLag)
{
  std::vector<float> h(40, 0.0f);
  h[0] = 1.0f;
  h[1] = 0.5f;
  std::vector<float> excitation(200);
  for (size_t i = 0; i < excitation.size(); ++i)
    excitation[i] = float(std::cos(0.9 * i) * 100 + (i % 7) * 20);
  float * exc = excitation.data() + 154;
  std::vector<float> x(40);
  // x is exc delayed by 70 and filtered by h = {1, 0.5} from zero state, so n = 0 has no second
  // term.
  for (int n = 0; n < 40; ++n)
    x[n] = exc[n - 70] + (n ? 0.5f * exc[n - 71] : 0.0f);
  // At the lag the correlation is the target's norm (less the guard).
  double norm = 0;
  for (float v : x)
    norm += double(v) * v;
  engine_test::ForEachSlot([&](int slot) {
    // Lags 66..72 plus four on each side give 15 entries, with index 0 at lag 62, so lag 70 is
    // index 8.
    std::vector<float> corr(6 + 9);
    G729NormCorr(exc, x.data(), h.data(), 66, 72, corr.data());
    // At lag 70 the filtered excitation equals x, so xy / sqrt(yy + guard) comes out close to the
    // norm of x.
    EXPECT_NEAR(corr[70 - 62], std::sqrt(norm), 1e-3 * std::sqrt(norm)) << slot;
    for (size_t i = 0; i < corr.size(); ++i) {
      if (i != 70 - 62) {
        EXPECT_LT(corr[i], corr[70 - 62]) << i << " slot " << slot;
      }
    }
  });
}

// Every lag of a range against the definition, y_k convolved afresh in
// double precision for each lag, with a response like the encoder's.
TEST(G729FullPitch, NormalisedCorrelationOfEveryLagInEverySlot)
{
  std::mt19937 rng(29);
  std::normal_distribution<float> noise(0.0f, 1000.0f);
  std::vector<float> h(40);
  h[0] = 1.0f;
  for (int i = 1; i < 40; ++i)
    h[i] = std::pow(0.8f, float(i)) * noise(rng) / 1000.0f;
  std::vector<float> excitation(154 + 40), x(40);
  for (float & v : excitation)
    v = noise(rng);
  for (float & v : x)
    v = noise(rng);
  const float * exc = excitation.data() + 154;
  for (const auto & range : { std::pair<int, int>{ 20, 26 }, { 76, 85 }, { 134, 143 } }) {
    // Four extra lags on each side: the range 20..26 yields lags 16..30, which is 15 values.
    const int first = range.first - 4, count = range.second - range.first + 9;
    std::vector<double> expected(count);
    for (int k = 0; k < count; ++k) {
      double xy = 0, yy = 0;
      for (int n = 0; n < 40; ++n) {
        double y = 0;
        for (int j = 0; j <= n; ++j)
          y += double(h[j]) * exc[n - j - first - k];
        xy += x[n] * y;
        yy += y * y;
      }
      // The 0.01 keeps the denominator above zero for a silent lagged signal.
      expected[k] = xy / std::sqrt(yy + 0.01);
    }
    engine_test::ForEachSlot([&](int slot) {
      // The extra entry, preset to 77, shows whether anything is written past count.
      std::vector<float> corr(count + 1, 77.0f);
      G729NormCorr(exc, x.data(), h.data(), range.first, range.second, corr.data());
      for (int k = 0; k < count; ++k)
        EXPECT_NEAR(corr[k], expected[k], 1e-4 * std::fabs(expected[k]) + 1e-2)
          << "lag " << first + k << " slot " << slot;
      EXPECT_EQ(corr[count], 77.0f) << slot;
    });
  }
}
