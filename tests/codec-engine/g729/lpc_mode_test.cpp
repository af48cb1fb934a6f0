/*
 * Tests the encoder's choice between forward and backward LPC and the state kept for it. The
 * pieces covered are a dB energy with truncated precision, blending of the backward filter,
 * stationarity updates from two gains, the backward-dominance flag, the mode selection itself and
 * the music detector. Encoder builds an initialised state of kind 4 with scratch attached. Each
 * test then sets state fields directly, makes one or more calls and reads the fields back.
 */
#include "codec-engine/g729/coder/coder_state.h"
#include "codec-engine/g729/coder/lpc_mode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// An encoder record of a full kind, initialised.
struct Encoder
{
  // Storage as uint64_t gives 8-byte alignment, and size / 8 + 1 words round the byte size up.
  std::vector<uint64_t> memory, scratch;
  G729EncoderState * state;
  Encoder()
  {
    int32_t size = 0;
    G729GetEncoderStateSize(4, &size);
    memory.assign(size / 8 + 1, 0);
    scratch.assign(G729ScratchBytes / 8, 0);
    state = reinterpret_cast<G729EncoderState *>(memory.data());
    // Scratch is attached before the init call.
    G729AttachScratch(state, scratch.data());
    EXPECT_EQ(G729EncoderInit(state, 4, 1), 0);
  }
  // musicState is reached through a cast to G729MusicDetector.
  G729MusicDetector & detector() { return *static_cast<G729MusicDetector *>(state->musicState); }
};

// 30 samples of history and an 80-sample frame of a resonant signal.
std::vector<float> Speech(float amplitude, std::mt19937 & rng)
{
  std::normal_distribution<float> noise(0.0f, 1.0f);
  std::vector<float> x(110);
  float y1 = 0, y2 = 0;
  for (float & v : x) {
    // A two-pole resonance driven by unit noise; amplitude scaling is applied afterwards, so the
    // spectral shape does not depend on it.
    v = 1.6f * y1 - 0.9f * y2 + noise(rng);
    y2 = y1;
    y1 = v;
  }
  for (float & v : x)
    v *= amplitude;
  return x;
}

} // namespace

TEST(G729LpcMode, EnergyKeepsFiveLeadingBits)
{
  const std::vector<float> zeros(80, 0.0f), hundreds(80, 100.0f), loud(80, 30000.0f);
  // An all-zero frame returns 0.005.
  EXPECT_EQ(G729EnergyDb(zeros.data(), 80), 0.005f);
  EXPECT_EQ(G729EnergyDb(loud.data(), 80), 93.1814f);
  // 800000 keeps its bits 19..15: 24 x 32768.
  EXPECT_FLOAT_EQ(G729EnergyDb(hundreds.data(), 80), static_cast<float>(10 * std::log10(786432.0)));
  const float four[1] = { 4.0f };   // 16: bit 4 alone
  EXPECT_FLOAT_EQ(G729EnergyDb(four, 1), static_cast<float>(10 * std::log10(16.0)));
  const float three[1] = { 3.9f };  // below 16
  EXPECT_EQ(G729EnergyDb(three, 1), 0.005f);
}

TEST(G729LpcMode, BlendingFactorFallsFrameByFrame)
{
  // Each filter holds 31 coefficients. The second half of filters receives the blended backward
  // filter, and the first half receives the mean of previous and the blend.
  std::vector<float> previous(31, 0.0f), filters(62, 0.0f);
  previous[0] = 1.0f;
  previous[1] = -0.5f;
  // The factor starts at 1.1 and each call lowers it by 0.1 before blending: 1.0, 0.9, 0.8.
  float factor = 1.1f;
  const float expected[] = { 1.0f, 0.9f, 0.8f };
  for (float f : expected) {
    for (int i = 0; i < 31; ++i)
      filters[31 + i] = i == 0 ? 1.0f : 0.25f;
    G729BlendBackwardFilter(filters.data(), previous.data(), &factor);
    EXPECT_NEAR(factor, f, 1e-6);
    for (int i = 0; i < 31; ++i) {
      // The blend weights the new filter by 1 - factor and the previous one by factor.
      const float mixed = (1 - factor) * (i == 0 ? 1.0f : 0.25f) + factor * previous[i];
      EXPECT_NEAR(filters[31 + i], mixed, 1e-6) << i;
      EXPECT_NEAR(filters[i], 0.5f * (previous[i] + mixed), 1e-6) << i;
    }
  }
  factor = 0.05f;
  G729BlendBackwardFilter(filters.data(), previous.data(), &factor);
  // 0.05 - 0.1 would go below zero, so the factor is clamped at 0.
  EXPECT_EQ(factor, 0.0f);
}

TEST(G729LpcMode, StationarityFollowsTheGains)
{
  struct Case
  {
    int32_t mode, prevMode, v, n, q;
    float gp, gf;
    int32_t v2, n2, q2;
  };
  // v2, n2 and q2 are the stationarity, backward frame count and accumulator expected after one
  // call. Rising gains add 3200, 800 or 400, and falling ones subtract 6400 or 800. A backward
  // frame adds 1 to n and 250 to q, and adds 2500 to v from n = 20 on. The caps are 32000, 21 and
  // 32767. Example: a switch to forward after 5 backward frames costs 5000 - 1250 = 3750 and
  // resets n and q.
  const Case cases[] = {
    { 0, 0, 10000, 0, 0, 9.0f, 4.0f, 13200, 0, 0 },     // gp > gf + 4
    { 0, 0, 10000, 0, 0, 5.5f, 4.0f, 10800, 0, 0 },     // gp > gf + 1
    { 0, 0, 10000, 0, 0, 4.5f, 4.0f, 10400, 0, 0 },
    { 0, 0, 14000, 0, 0, 9.0f, 4.0f, 14000, 0, 0 },     // no rise from 13000 on
    { 0, 0, 10000, 0, 0, 0.0f, 5.0f, 3600, 0, 0 },      // gp < gf - 4.7
    { 0, 0, 10000, 0, 0, 2.5f, 5.0f, 9200, 0, 0 },      // gp < gf - 2
    { 0, 0, 1000, 0, 0, 0.0f, 9.0f, 0, 0, 0 },          // limited at 0
    { 1, 1, 20000, 18, 4500, 5.0f, 5.0f, 20000, 19, 4750 },
    { 1, 1, 20000, 19, 4750, 5.0f, 5.0f, 22500, 20, 5000 },
    { 1, 1, 31900, 21, 32600, 5.0f, 5.0f, 32000, 21, 32767 },
    { 0, 1, 20000, 5, 1250, 5.0f, 5.0f, 16250, 0, 0 },  // a short backward run costs q - 5000
    { 0, 1, 20000, 20, 5000, 5.0f, 5.0f, 20000, 0, 0 },
  };
  for (const Case & c : cases) {
    Encoder e;
    e.state->prevLpcMode = c.prevMode;
    e.state->stationarity = static_cast<int16_t>(c.v);
    e.state->backwardFrames = static_cast<int16_t>(c.n);
    e.state->backwardAccumulator = static_cast<int16_t>(c.q);
    G729UpdateBackwardStat(c.mode, e.state, c.gp, c.gf);
    EXPECT_EQ(e.state->stationarity, c.v2) << c.v << " " << c.gp << " " << c.gf;
    EXPECT_EQ(e.state->backwardFrames, c.n2) << c.v;
    EXPECT_EQ(e.state->backwardAccumulator, c.q2) << c.v;
  }
}

TEST(G729LpcMode, DominanceCountsAndHalves)
{
  // Each call adds the frame's mode to the counts, and the flag reflects the counts afterwards.
  int32_t flag = -1, backward = 0, forward = 0;
  for (int i = 0; i < 9; ++i)
    G729BackwardDominance(&flag, 1, &backward, &forward);
  EXPECT_EQ(flag, 0);   // a sum of 9 is not enough
  G729BackwardDominance(&flag, 1, &backward, &forward);
  EXPECT_EQ(flag, 1);
  G729BackwardDominance(&flag, 0, &backward, &forward);
  G729BackwardDominance(&flag, 0, &backward, &forward);
  G729BackwardDominance(&flag, 0, &backward, &forward);
  EXPECT_EQ(flag, 0);   // 4 x 3 is not below 10
  backward = 80;
  forward = 19;
  // With backward at 80, both counts are halved after the frame is added: forward 19 + 1 = 20
  // becomes 10.
  G729BackwardDominance(&flag, 0, &backward, &forward);
  EXPECT_EQ(backward, 40);
  EXPECT_EQ(forward, 10);
  EXPECT_EQ(flag, 0);
}

// A quiet frame is forward and counts as neither; the initial stationarity
// keeps every frame forward even when the backward filter predicts best.
TEST(G729LpcMode, QuietFramesAndLowStationarityStayForward)
{
  std::mt19937 rng(9);
  // forward holds two 11-coefficient identity filters, and backward holds two 31-coefficient ones.
  std::vector<float> forward(22, 0.0f), backward(62, 0.0f);
  forward[0] = forward[11] = 1.0f;
  // The backward filter inverts the resonance; the forward one does nothing.
  backward[31] = 1.0f;
  backward[32] = -1.6f;
  backward[33] = 0.9f;
  const float lsp[10] = { 0.9595f, 0.8413f, 0.6549f, 0.4154f, 0.1423f, -0.1423f, -0.4154f, -0.6549f, -0.8413f,
                          -0.9595f };
  {
    Encoder e;
    // For the quiet frame, stationarity falls back to 13000, neither count moves, and the blend
    // factor keeps its initial 1.1.
    e.state->stationarity = 20000;
    const std::vector<float> quiet = Speech(0.01f, rng);
    std::vector<float> b = backward;
    int32_t mode = -1;
    G729SelectLpcMode(e.state, quiet.data() + 30, forward.data(), b.data(), &mode, lsp);
    EXPECT_EQ(mode, G729LpcForward);
    EXPECT_EQ(e.state->stationarity, 13000);
    EXPECT_EQ(e.state->backwardForwardCounts[0] + e.state->backwardForwardCounts[1], 0);
    EXPECT_EQ(e.state->blendFactor, 1.1f);
  }
  Encoder e;
  // The last subframe's filter already predicts well, so blending keeps it.
  std::copy(backward.begin() + 31, backward.end(), e.state->prevInterpolationFilter);
  const std::vector<float> loud = Speech(50.0f, rng);
  int32_t mode = -1;
  int frames = 0;
  // Up to 20 frames: while stationarity is below 13000, each frame must stay forward and raise it;
  // after that the loop stops at the first backward frame. prevLpcMode is carried forward as
  // between real frames.
  for (; frames < 20; ++frames) {
    std::vector<float> b = backward;
    const int32_t before = e.state->stationarity;
    G729SelectLpcMode(e.state, loud.data() + 30, forward.data(), b.data(), &mode, lsp);
    if (before < 13000) {
      EXPECT_EQ(mode, G729LpcForward) << frames;
      EXPECT_GT(e.state->stationarity, before) << frames;
    } else if (mode == G729LpcBackward) {
      break;
    }
    e.state->prevLpcMode = mode;
  }
  EXPECT_EQ(mode, G729LpcBackward);
  EXPECT_GT(frames, 0);
  EXPECT_EQ(e.state->blendFactor, 1.0f);   // the first backward frame blends with 1.0
}

TEST(G729LpcMode, MusicDetectorForcesActivityOnlyAt11k8)
{
  const float k[10] = { -0.9f, 0.3f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
  for (int32_t mode : { 0, 2, 3 }) {
    Encoder e;
    EXPECT_EQ(e.detector().smoothedPitchGain, 0.5f);
    // At frame 10 with energy 8, only mode 3 forces the decision to 1; the other modes leave it 0.
    e.state->frameCount = 10;
    int32_t decision = 0;
    G729MusicDetect(e.state, mode, 1e6f, k, &decision, 8.0f, &e.detector());
    EXPECT_EQ(decision, mode == 3 ? 1 : 0) << mode;
    // Inactive frames smooth the reflection coefficients.
    EXPECT_NEAR(e.detector().smoothedReflection[0], -0.09f, 1e-6);
    // Later in the stream a quiet frame stays inactive.
    e.state->frameCount = 100;
    decision = 0;
    G729MusicDetect(e.state, mode, 1e6f, k, &decision, 6.0f, &e.detector());
    EXPECT_EQ(decision, 0) << mode;
  }
  // Steady voiced frames count per 64-frame period.
  Encoder e;
  // Five frames of lag 40 and gain 0.9 make a steady voiced history.
  for (int i = 0; i < 5; ++i) {
    e.state->lagHistory[i] = 40;
    e.state->pitchGainHistory[i] = 0.9f;
  }
  for (int32_t frame = 1; frame <= 64; ++frame) {
    e.state->frameCount = static_cast<int16_t>(frame);
    int32_t decision = 1;
    G729MusicDetect(e.state, 0, 1e6f, k, &decision, 60.0f, &e.detector());
    EXPECT_EQ(decision, 1);
  }
  // At the end of the 64-frame period, the count is reset and the mean reaches at least 60.
  EXPECT_GE(e.detector().voicedMean, 60.0f);
  EXPECT_EQ(e.detector().voicedCount, 0);
}
