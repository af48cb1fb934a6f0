// The G.729 coder's small named routines: the sizes the state queries add
// up, the conversions between line spectral pairs and frequencies, and the
// lag tracking of the full decoder kinds.
#include "codec-engine/g729/coder/coder_state.h"
#include "codec-engine/g729/coder/coder_steps.h"
#include "codec-engine/g729/lsp_conversion/lsp_frequencies.h"

#include <gtest/gtest.h>

#include <math.h>

TEST(G729NamedSteps, StateSizesAddUp)
{
  EXPECT_EQ(G729PostfilterStateSize(), 1140);
  EXPECT_EQ(G729PhaseDispersionStateSize(), 36);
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
