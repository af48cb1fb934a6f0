// The G.729 coder's small named routines: the sizes the state queries add
// up, the conversions between line spectral pairs and frequencies, and the
// lag tracking of the full decoder kinds.
#include "codec-engine/g729/coder/coder_state.h"
#include "codec-engine/g729/coder/coder_steps.h"
#include "codec-engine/g729/coder/dtx.h"
#include "codec-engine/g729/coder/encoder.h"
#include "codec-engine/g729/coder/vad.h"
#include "codec-engine/harness/harness.h"
#include "codec-engine/primitives/correlation.h"
#include "codec-engine/g729/coder/full_postfilter.h"
#include "codec-engine/g729/lsp_conversion/lsp_frequencies.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <vector>

TEST(G729NamedSteps, StateSizesAddUp)
{
  EXPECT_EQ(G729PostfilterStateSize(), 1140);
  EXPECT_EQ(G729PhaseDispersionStateSize(), 36);
  EXPECT_EQ(G729VadStateSize(), 1256);
  EXPECT_EQ(G729DtxStateSize(), 340);
  for (int32_t kind = 0; kind <= 4; ++kind) {
    int32_t size = 0;
    ASSERT_EQ(G729GetEncoderStateSize(kind, &size), 0);
    EXPECT_EQ(size, G729EncoderStateSize());
    ASSERT_EQ(G729GetDecoderStateSize(kind, &size), 0);
    EXPECT_EQ(size, G729DecoderStateSize(kind));
  }
  // Only kind 1 goes without the post-filter record.
  EXPECT_EQ(G729DecoderStateSize(0) - G729DecoderStateSize(1), G729PostfilterStateSize());
  EXPECT_EQ(G729DecoderStateSize(4), G729DecoderStateSize(0));
}

TEST(G729NamedSteps, LspAndLsfConversions)
{
  const float lsp[10] = { 0.9595f, 0.8413f, 0.6549f, 0.4154f, 0.1423f, -0.1423f, -0.4154f, -0.6549f, -0.8413f, -1.0f };
  float lsf[10], back[10];
  G729LspToLsf(lsp, lsf, 10);
  G729LsfToLsp(lsf, back, 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(lsf[i], static_cast<float>(acos(static_cast<double>(lsp[i])))) << i;
    EXPECT_EQ(back[i], static_cast<float>(cos(static_cast<double>(lsf[i])))) << i;
    EXPECT_NEAR(back[i], lsp[i], 1e-6) << i;
  }
  EXPECT_FLOAT_EQ(lsf[9], 3.14159265f);
  float one = 5.0f;
  G729LspToLsf(lsp, &one, 0);
  EXPECT_EQ(one, 5.0f);
}

TEST(G729NamedSteps, PitchTrackingKeepsStableLags)
{
  int32_t previous = 60, stability = 0, savedLag = 0, savedFraction = 0;
  // Near lags: kept and saved, the count rising to at most 7.
  for (int i = 0; i < 9; ++i) {
    int32_t lag = 60 + (i % 3), fraction = i % 3 - 1;
    G729TrackPitch(&lag, &fraction, &previous, &stability, &savedLag, &savedFraction);
    EXPECT_EQ(lag, 60 + (i % 3));
    EXPECT_EQ(savedLag, lag);
    EXPECT_EQ(savedFraction, fraction);
    EXPECT_EQ(previous, lag);
  }
  EXPECT_EQ(stability, 7);
  // A lag near the double of the previous one: the saved lag and fraction
  // return and the count drops.
  const int32_t before = savedLag;
  int32_t lag = 2 * previous + 3, fraction = 1;
  G729TrackPitch(&lag, &fraction, &previous, &stability, &savedLag, &savedFraction);
  EXPECT_EQ(lag, before);
  EXPECT_EQ(fraction, savedFraction);
  EXPECT_EQ(stability, 6);
  EXPECT_EQ(previous, before);
  // Near the half too.
  lag = previous / 2 + 1;
  fraction = 0;
  G729TrackPitch(&lag, &fraction, &previous, &stability, &savedLag, &savedFraction);
  EXPECT_EQ(lag, before);
  EXPECT_EQ(stability, 5);
  // A lag near nothing: the count resets and the lag is kept and saved.
  lag = 100;
  fraction = -1;
  G729TrackPitch(&lag, &fraction, &previous, &stability, &savedLag, &savedFraction);
  EXPECT_EQ(lag, 100);
  EXPECT_EQ(stability, 0);
  EXPECT_EQ(savedLag, 100);
  EXPECT_EQ(savedFraction, -1);
  EXPECT_EQ(previous, 100);
  // With the count at 0 a double is kept as it is.
  lag = 201;
  fraction = 0;
  G729TrackPitch(&lag, &fraction, &previous, &stability, &savedLag, &savedFraction);
  EXPECT_EQ(lag, 201);
  EXPECT_EQ(stability, 0);
  EXPECT_EQ(savedLag, 100);
  EXPECT_EQ(previous, 201);
}

TEST(G729NamedSteps, PostfilterRecordAndStandaloneSteps)
{
  std::vector<uint8_t> record(G729PostfilterStateSize(), 0xA5);
  G729PostfilterInit(record.data());
  const G729PostfilterRecord * r = reinterpret_cast<const G729PostfilterRecord *>(record.data());
  EXPECT_EQ(r->gainMemory, 1.0f);
  EXPECT_EQ(r->residual[G729PostfilterHistory + 39], 0.0f);
  EXPECT_EQ(r->numerator[0], 0.0f);
  EXPECT_EQ(reinterpret_cast<const uint8_t *>(&r->gainMemory) + 4, record.data() + 1140);

  // First reflection: -r1 / r0; 0 for silence and for |r1| above r0.
  const float h[4] = { 1.0f, 0.5f, 0.25f, 0.0f };
  EXPECT_FLOAT_EQ(G729FirstReflectionCoef(h, 4), -(0.5f + 0.125f) / (1.0f + 0.25f + 0.0625f));
  const float silent[3] = {};
  EXPECT_EQ(G729FirstReflectionCoef(silent, 3), 0.0f);
  const float odd[2] = { 1e-3f, 1.0f };
  EXPECT_LT(G729FirstReflectionCoef(odd, 2), 0.0f);

  // Tilt: mu = 0.9 k for k <= 0 (-0.45 here), the last input carried.
  float x[3] = { 1.0f, 2.0f, -1.0f }, memory = 4.0f;
  G729TiltCompensate(x, 3, -0.5f, &memory);
  EXPECT_FLOAT_EQ(x[0], float((1.0 - 0.45 * 4.0) / 0.55));
  EXPECT_FLOAT_EQ(x[1], float((2.0 - 0.45 * 1.0) / 0.55));
  EXPECT_FLOAT_EQ(x[2], float((-1.0 - 0.45 * 2.0) / 0.55));
  EXPECT_EQ(memory, -1.0f);
  float y[1] = { 1.0f }, m = 0.0f;
  G729TiltCompensate(y, 1, 0.5f, &m);   // mu = 0.1
  EXPECT_FLOAT_EQ(y[0], float(1.0 / 0.9));

  // Gain control: the ratio of the absolute sums, smoothed by 0.9875.
  std::vector<float> speech(40, 2.0f), output(40, 1.0f);
  float gain = 1.0f;
  G729PostfilterGainControl(speech.data(), output.data(), &gain);
  EXPECT_FLOAT_EQ(output[0], 0.9875f + 0.025f);
  EXPECT_GT(output[39], output[0]);
  std::vector<float> quiet(40, 0.0f), before = quiet;
  gain = 0.7f;
  G729PostfilterGainControl(speech.data(), quiet.data(), &gain);
  EXPECT_EQ(gain, 0.0f);
  EXPECT_EQ(quiet, before);
}

TEST(G729NamedSteps, PhaseDispersionRecordUpdates)
{
  std::vector<uint8_t> memory(G729PhaseDispersionStateSize(), 0x5A);
  G729PhaseDispersionInit(memory.data());
  const G729PhaseDispersionRecord * r = reinterpret_cast<const G729PhaseDispersionRecord *>(memory.data());
  EXPECT_EQ(r->mode, 0);
  EXPECT_EQ(r->onset, 0);
  EXPECT_EQ(r->pitchGains[5], 0.0f);
  G729PhaseDispersionRecord * w = reinterpret_cast<G729PhaseDispersionRecord *>(memory.data());
  w->onset = 2;
  for (int i = 0; i < 7; ++i)
    G729PhaseDispersionUpdate(memory.data(), 0.1f * float(i + 1), -3.0f);
  EXPECT_EQ(r->mode, 2);
  EXPECT_EQ(r->onset, 0);
  EXPECT_EQ(r->previousCodeGain, 3.0f);
  for (int k = 0; k < 6; ++k)
    EXPECT_FLOAT_EQ(r->pitchGains[k], 0.1f * float(7 - k)) << k;
}

// The windowed autocorrelation of the analysis: the window's product and
// the lags in every slot, r[0] at least 1.
TEST(G729NamedSteps, WindowedAutocorrelation)
{
  engine_test::ForEachSlot([](int) {
    std::vector<float> x(240), work(240), expected(13), window(240), r(13);
    for (int i = 0; i < 240; ++i)
      x[size_t(i)] = float(1000.0 * std::sin(0.1 * i) + 10.0 * (i % 7));
    G729WindowedAutocorr(x.data(), r.data(), 12, work.data());
    // The window is what the product leaves of x: largest in the middle.
    for (int i = 0; i < 240; ++i)
      window[size_t(i)] = x[size_t(i)] != 0.0f ? work[size_t(i)] / x[size_t(i)] : 0.0f;
    AutoCorrF32(work.data(), 240, expected.data(), 13);
    // The sums may take another order for another destination address.
    for (int k = 0; k <= 12; ++k)
      EXPECT_NEAR(r[size_t(k)], expected[size_t(k)], 1e-5 * std::fabs(expected[0])) << k;
    EXPECT_GT(window[120], window[5]);
    std::vector<float> silent(240, 0.0f);
    G729WindowedAutocorr(silent.data(), r.data(), 12, work.data());
    EXPECT_EQ(r[0], 1.0f);
    for (int k = 1; k <= 12; ++k)
      EXPECT_EQ(r[size_t(k)], 0.0f);
  });
}
