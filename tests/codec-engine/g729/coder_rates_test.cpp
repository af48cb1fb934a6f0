// The full modes of the G.729 encoder at their three rates: mode 0 at
// 8 kbit/s, mode 2 at 6.4 kbit/s and mode 3 at 11.8 kbit/s with its forward
// and backward frames, each mode alone and switched on a running encoder.
#include "codec-engine/g729/coder/bitstream.h"
#include "codec-engine/g729/coder/coder_state.h"
#include "codec-engine/g729/coder/coder_steps.h"
#include "codec-engine/g729/coder/coder_tables.h"
#include "codec-engine/g729/coder/encoder.h"
#include "codec-engine/g729/g729_streams.h"
#include "codec-engine/g729/gain/gain_tables.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

using namespace g729_test;

namespace {

std::vector<int16_t> Corpus(const char * name)
{
  return ReadPcm(PeerDir() + "/" + name + ".raw");
}

int16_t Sample(float x)
{
  const float r = std::nearbyint(x);
  return static_cast<int16_t>(r > 32767.0f ? 32767.0f : r < -32768.0f ? -32768.0f : r);
}

// A stream coded frame by frame by one encoder record (kind 4), each frame
// in the mode modeOf gives it. Beside the frames it keeps, per frame, the
// coder's input after its pre-processing filter and the speech the encoder
// reconstructed from its own frame (its backward analysis's history), both
// rounded to samples. Every call must succeed, write no byte past its
// frame and leave the scratch cursor at the bank's start.
struct CodedStream
{
  std::vector<Frame> frames;
  std::vector<int16_t> input, reconstruction;
  int Count(int32_t type) const
  {
    int n = 0;
    for (const Frame & f : frames)
      n += f.type == type;
    return n;
  }
};

using Observer = std::function<void(const G729EncoderState & before, const G729EncoderState & after, const Frame &)>;

CodedStream EncodeRun(const std::vector<int16_t> & pcm, const std::function<int32_t(size_t frame)> & modeOf,
                      int32_t vad, const Observer & observe = nullptr)
{
  int32_t size = 0;
  G729GetEncoderStateSize(4, &size);
  std::vector<uint64_t> memory((size + 7) / 8), scratch(G729ScratchBytes / 8);
  auto * state = reinterpret_cast<G729EncoderState *>(memory.data());
  G729AttachScratch(state, scratch.data());
  G729EncoderInit(state, 4, vad);
  CodedStream run;
  for (size_t at = 0; at + 80 <= pcm.size(); at += 80) {
    const G729EncoderState before = *state;
    uint8_t out[15 + 8];
    memset(out, 0x77, sizeof out);
    Frame f{ -2, {} };
    EXPECT_EQ(G729EncodeFrame(state, pcm.data() + at, out, modeOf(at / 80), &f.type), 0);
    const int32_t bytes = G729FrameBytes(f.type);
    EXPECT_GE(bytes, 0) << "frame " << at / 80;
    for (size_t i = bytes < 0 ? 0 : bytes; i < sizeof out; ++i)
      EXPECT_EQ(out[i], 0x77) << "frame " << at / 80 << " type " << f.type << " byte " << i;
    EXPECT_EQ(state->scratch.cursor, state->scratch.start);
    f.bytes.assign(out, out + (bytes < 0 ? 0 : bytes));
    for (int i = 0; i < 80; ++i) {
      run.input.push_back(Sample(state->speech[40 + i]));
      run.reconstruction.push_back(Sample(state->backwardHistory[65 + i]));
    }
    if (observe)
      observe(before, *state, f);
    run.frames.push_back(f);
  }
  return run;
}

std::function<int32_t(size_t)> Always(int32_t mode)
{
  return [mode](size_t) { return mode; };
}

double ReconstructionSnr(const CodedStream & run)
{
  return SegmentalSnr(run.input, run.reconstruction, 0);
}

// The fields of a speech frame, with the pieces the checks read.
struct SpeechFields
{
  std::vector<int32_t> all;
  bool backward = false;
  int32_t lag1 = 0, parity = -1;
  int32_t gains[2] = { -1, -1 };
  std::vector<int32_t> threePulseWords;   // backward frames: the 13-bit words
};

SpeechFields Unpack(const Frame & f)
{
  SpeechFields s;
  s.all.assign(G729HighRateForwardFields, -1);
  s.all.resize(G729UnpackFrame(f.type, f.bytes.data(), s.all.data()));
  const std::vector<int32_t> & a = s.all;
  switch (f.type) {
  case G729FrameLowRate:
    s.lag1 = a[2];
    s.gains[0] = a[5];
    s.gains[1] = a[9];
    break;
  case G729FrameSpeech:
    s.lag1 = a[2];
    s.parity = a[3];
    s.gains[0] = a[6];
    s.gains[1] = a[10];
    break;
  case G729FrameHighRate:
    s.backward = a[0] != 0;
    if (s.backward) {
      s.lag1 = a[1];
      s.parity = a[2];
      s.threePulseWords = { a[3], a[10] };
      s.gains[0] = a[8];
      s.gains[1] = a[15];
    } else {
      s.lag1 = a[3];
      s.parity = a[4];
      s.gains[0] = a[10];
      s.gains[1] = a[17];
    }
    break;
  }
  return s;
}

// The pitch gain a gain index stands for, read through the inverse maps.
float PitchGain(int32_t type, int32_t index)
{
  if (type == G729FrameLowRate)
    return G729GainCodebook1Small[2 * G729LowRateGainInverseMap1[index >> 3]] +
           G729GainCodebook2Small[2 * G729LowRateGainInverseMap2[index & 7]];
  return G729GainCodebook1[2 * G729GainInverseMap1[index >> 4]] +
         G729GainCodebook2[2 * G729GainInverseMap2[index & 15]];
}

} // namespace

// The lag indices at the ends of their ranges, and every lag and fraction
// the pitch searches can give read back: by the 8 kbit/s decoder's reading,
// and at 6.4 kbit/s by the 4-bit index's plain reading.
TEST(G729Rates, LagIndicesAtTheirBoundariesReadBack)
{
  struct Case
  {
    int32_t subframe, lag, fraction, tMin, lowRate, index;
  };
  const Case cases[] = {
    { 0, 19, 1, 0, 0, 0 },    { 0, 20, -1, 0, 0, 1 },   { 0, 20, 0, 0, 0, 2 },    { 0, 84, 1, 0, 0, 195 },
    { 0, 85, -1, 0, 0, 196 }, { 0, 85, 0, 0, 0, 197 },  { 0, 86, 0, 0, 0, 198 },  { 0, 143, 0, 0, 0, 255 },
    { 0, 85, -1, 0, 1, 196 }, { 1, 39, 1, 40, 0, 0 },   { 1, 50, -1, 40, 0, 31 }, { 1, 40, -1, 40, 0, 1 },
    { 1, 40, 0, 40, 0, 2 },   { 1, 49, 1, 40, 0, 30 },  { 1, 134, 0, 134, 0, 2 }, { 1, 40, 0, 40, 1, 0 },
    { 1, 42, 0, 40, 1, 2 },   { 1, 43, 0, 40, 1, 3 },   { 1, 43, 1, 40, 1, 4 },   { 1, 44, -1, 40, 1, 5 },
    { 1, 46, -1, 40, 1, 11 }, { 1, 46, 0, 40, 1, 12 },  { 1, 47, 0, 40, 1, 13 },  { 1, 49, 0, 40, 1, 15 },
    { 1, 20, 0, 20, 1, 0 },   { 1, 143, 0, 134, 1, 15 },
  };
  for (const Case & c : cases)
    EXPECT_EQ(G729LagIndex(c.subframe, c.lag, c.fraction, c.tMin, c.lowRate), c.index)
      << "subframe " << c.subframe << " lag " << c.lag << " fraction " << c.fraction << " low rate " << c.lowRate;

  // Subframe 0: thirds from 19 1/3 to 85 - 1/3, whole lags from 85 on.
  for (int32_t lag = 19; lag <= 143; ++lag) {
    for (int32_t fraction = -1; fraction <= 1; ++fraction) {
      if ((lag == 19 && fraction < 1) || (lag >= 85 && fraction != 0 && !(lag == 85 && fraction == -1)))
        continue;
      int32_t stored = 0, storedFraction = 0, backLag = 0, backFraction = 9;
      G729DecodePitchLag(G729LagIndex(0, lag, fraction, 0, 0), &stored, &backLag, &backFraction, &storedFraction, 0,
                         0, G729RateSpeech);
      EXPECT_EQ(backLag, lag);
      EXPECT_EQ(backFraction, fraction) << lag;
    }
  }
  // Subframe 1 in each first lag's range tMin .. tMin + 9: 5 bits in thirds
  // (a third beyond either end included), or 4 bits with thirds only from
  // tMin + 3 to tMin + 6.
  for (int32_t first = 20; first <= 143; ++first) {
    const int32_t tMin = first - 5 < 20 ? 20 : first + 4 > 143 ? 134 : first - 5;
    for (int32_t lag = tMin - 1; lag <= tMin + 10; ++lag) {
      for (int32_t fraction = -1; fraction <= 1; ++fraction) {
        if ((lag == tMin - 1 && fraction < 1) || (lag == tMin + 10 && fraction > -1))
          continue;
        int32_t stored = first, storedFraction = 0, backLag = 0, backFraction = 9;
        G729DecodePitchLag(G729LagIndex(1, lag, fraction, tMin, 0), &stored, &backLag, &backFraction, &storedFraction,
                           1, 0, G729RateSpeech);
        EXPECT_EQ(backLag, lag) << first;
        EXPECT_EQ(backFraction, fraction) << first;
        const bool whole = lag >= tMin && lag <= tMin + 9 && fraction == 0;
        const bool third = lag >= tMin + 3 && lag <= tMin + 6 && !(lag == tMin + 3 && fraction < 0) &&
                           !(lag == tMin + 6 && fraction > 0);
        if (!whole && !third)
          continue;
        const int32_t index = G729LagIndex(1, lag, fraction, tMin, 1);
        ASSERT_GE(index, 0);
        ASSERT_LE(index, 15);
        stored = first;
        G729DecodePitchLag(index, &stored, &backLag, &backFraction, &storedFraction, 1, 0, G729RateLow);
        EXPECT_EQ(backLag, lag) << first;
        EXPECT_EQ(backFraction, fraction) << first << " " << lag;
      }
    }
  }
}

// Both preselections against their plain definition with the standard's
// numbers written out: x and y from the optimal gains, each start moving up
// while the value passes its threshold times the predicted gain (below it
// when that is negative).
TEST(G729Rates, GainPreselectionFollowsItsDefinition)
{
  struct Rate
  {
    void (*preselect)(const float *, float, int32_t *);
    float c00, c01, c10, c11;
    long double factor;
    std::vector<float> thresholds1, thresholds2;
  };
  const Rate rates[] = {
    { G729GainPreselect, 31.134575f, 1.612322f, 0.481389f, 0.053056f, -0.032623L,
      { 0.659681f, 0.755274f, 1.207205f, 1.987740f },
      { 0.429912f, 0.494045f, 0.618737f, 0.650676f, 0.717949f, 0.770050f, 0.850628f, 0.932089f } },
    { G729GainPreselectLowRate, 36.632507f, 2.514171f, 0.399259f, 0.073709f, -0.027599L, { 1.210869f, 2.401702f },
      { 0.525915f, 0.767320f } },
  };
  auto start = [](long double value, const std::vector<float> & thresholds, long double gcode0) {
    int32_t s = 0;
    while (s < static_cast<int32_t>(thresholds.size()) &&
           (gcode0 > 0 ? value > thresholds[s] * gcode0 : value < thresholds[s] * gcode0))
      ++s;
    return s;
  };
  struct Gains
  {
    float gp, gc, gcode0;
  };
  std::vector<Gains> cases = { { 0.0f, 0.0f, 1.0f },     { 0.0f, 0.0f, -1.0f },  { 0.0f, 0.0f, 0.0f },
                               { 1.2f, 0.0f, 1.0f },     { -5.0f, 50.0f, 2.0f }, { 5.0f, -50.0f, 2.0f },
                               { 1e6f, 1e6f, 1e3f },     { -1e6f, -1e6f, 1e3f }, { 0.9f, 300.0f, 250.0f },
                               { 0.5f, 20.0f, -10.0f },  { 0.2f, -3.0f, -0.5f }, { 1.0f, 1.0f, 1e-30f } };
  // And a sweep through the windows' starts in both signs.
  for (int i = 0; i < 400; ++i)
    cases.push_back(Gains{ -0.3f + 0.004f * i, 40.0f * std::sin(0.37f * i) + 20.0f, i % 2 ? 30.0f : -30.0f });
  for (const Rate & r : rates) {
    int32_t seen[2][9] = {};
    for (const Gains & g : cases) {
      const long double gp = g.gp, gc = g.gc, gcode0 = g.gcode0;
      const long double c00 = r.c00, c01 = r.c01, c10 = r.c10, c11 = r.c11;
      const long double x = (gc - (c00 * gp + c11) * gcode0) * r.factor;
      const long double y = (c10 * (-c01 + gp * c00) * gcode0 - c00 * gc) * r.factor;
      const int32_t expected[2] = { start(y, r.thresholds1, gcode0), start(x, r.thresholds2, gcode0) };
      const float best[2] = { g.gp, g.gc };
      int32_t cand[2] = { -1, -1 };
      r.preselect(best, g.gcode0, cand);
      EXPECT_EQ(cand[0], expected[0]) << g.gp << " " << g.gc << " " << g.gcode0;
      EXPECT_EQ(cand[1], expected[1]) << g.gp << " " << g.gc << " " << g.gcode0;
      ++seen[0][cand[0]];
      ++seen[1][cand[1]];
    }
    // Every start of both windows was met.
    for (size_t s = 0; s <= r.thresholds1.size(); ++s)
      EXPECT_GT(seen[0][s], 0) << "first start " << s;
    for (size_t s = 0; s <= r.thresholds2.size(); ++s)
      EXPECT_GT(seen[1][s], 0) << "second start " << s;
  }
}

// At 6.4 kbit/s the best pair may carry no code gain at all; the gain
// predictor then takes 20 log10(0.2), not the logarithm of nothing.
TEST(G729Rates, LowRateGainsKeepThePredictorAlive)
{
  float code[40] = {};
  code[3] = 1.0f;
  code[21] = -1.0f;
  // Error (gp - 0.6)^2 + 1e6 gc^2: pitch gain 0.6 and no code gain.
  const float coeff[5] = { 1.0f, -1.2f, 1e6f, 0.0f, 0.0f };
  float past[4] = { -14.0f, -14.0f, -14.0f, -14.0f };
  float gp = 0, gc = -1;
  const int32_t index = G729QuantizeGains(code, coeff, 0, 1, past, &gp, &gc);
  // First codebook row 0 (code 0), second row 1 (code 4): corrections 0.
  EXPECT_EQ(index, 4);
  EXPECT_FLOAT_EQ(gp, 0.357003f + 0.243384f);
  EXPECT_EQ(gc, 0.0f);
  EXPECT_NEAR(past[0], 20.0 * std::log10(0.2), 1e-4);
  EXPECT_EQ(past[1], -14.0f);
  // The same error at 8 kbit/s has no row without a correction.
  float past8[4] = { -14.0f, -14.0f, -14.0f, -14.0f };
  G729QuantizeGains(code, coeff, 0, 0, past8, &gp, &gc);
  EXPECT_GT(gc, 0.0f);
  EXPECT_GT(past8[0], -90.0f);
}

// Each mode's frames on speech: type and size, no byte past the frame, the
// gain indices through the rate's maps, the parity (with bit 1 at
// 11.8 kbit/s), the 11.8 kbit/s mode bits 00 or 11, its last two bits zero
// and its track rotations 0 .. 4.
TEST(G729Rates, EachModesFramesHaveTheirTypeSizeAndFields)
{
  const std::vector<int16_t> speech = Corpus("speech");
  ASSERT_FALSE(speech.empty());
  const struct
  {
    int32_t mode, type, bytes;
  } modes[] = { { 0, 3, 10 }, { 2, 2, 8 }, { 3, 4, 15 } };
  for (const auto & m : modes) {
    // The gain fields read back to the pitch gains the encoder kept (the
    // newest first).
    const CodedStream run = EncodeRun(speech, Always(m.mode), 0, [&](const G729EncoderState &,
                                                                     const G729EncoderState & after, const Frame & f) {
      const SpeechFields s = Unpack(f);
      EXPECT_FLOAT_EQ(PitchGain(f.type, s.gains[0]), after.pitchGainHistory[1]) << "mode " << m.mode;
      EXPECT_FLOAT_EQ(PitchGain(f.type, s.gains[1]), after.pitchGainHistory[0]) << "mode " << m.mode;
    });
    for (size_t i = 0; i < run.frames.size(); ++i) {
      const Frame & f = run.frames[i];
      ASSERT_EQ(f.type, m.type) << "mode " << m.mode << " frame " << i;
      ASSERT_EQ(f.bytes.size(), static_cast<size_t>(m.bytes));
      const SpeechFields s = Unpack(f);
      if (m.mode != 2) {
        const int32_t bit1 = m.mode == 3 ? (s.lag1 >> 1) & 1 : 0;
        EXPECT_EQ(s.parity, G729PitchParity(s.lag1) ^ bit1) << "mode " << m.mode << " frame " << i;
      }
      if (m.mode == 3) {
        EXPECT_TRUE((f.bytes[0] >> 6) == 0 || (f.bytes[0] >> 6) == 3) << "frame " << i;
        EXPECT_EQ(f.bytes[14] & 3, 0) << "frame " << i;
        for (int32_t word : s.threePulseWords)
          EXPECT_LE(word >> 10, 4) << "frame " << i;
      }
    }
  }
}

// At 11.8 kbit/s a backward frame carries no LSP and leaves the LSP
// quantiser's memories as they were; a forward frame moves the predictor
// memory down one row.
TEST(G729Rates, BackwardFramesLeaveTheLspPredictorAlone)
{
  // Speech codes almost only forward frames, steady tones mostly backward.
  std::vector<int16_t> input = Corpus("speech");
  for (const char * name : { "dtmf", "tones" }) {
    const std::vector<int16_t> more = Corpus(name);
    input.insert(input.end(), more.begin(), more.end());
  }
  int backward = 0, forward = 0;
  const Observer lspMemories = [&](const G729EncoderState & before, const G729EncoderState & after, const Frame & f) {
    const bool isBackward = Unpack(f).backward;
    EXPECT_EQ(isBackward, after.prevLpcMode == 1);
    if (isBackward) {
      ++backward;
      EXPECT_EQ(0, memcmp(before.lsfMemory, after.lsfMemory, sizeof before.lsfMemory));
      EXPECT_EQ(0, memcmp(before.prevQuantizedLsp, after.prevQuantizedLsp, sizeof before.prevQuantizedLsp));
    } else {
      ++forward;
      EXPECT_EQ(0, memcmp(before.lsfMemory, after.lsfMemory + 10, 30 * sizeof(float)));
    }
  };
  const CodedStream run = EncodeRun(input, Always(3), 0, lspMemories);
  EXPECT_GT(backward, static_cast<int>(run.frames.size() / 20));
  EXPECT_GT(forward, static_cast<int>(run.frames.size() / 20));
}

// The speech each mode reconstructs from its own frames against its input:
// 11.8 kbit/s clearly closer than 8 kbit/s, 6.4 kbit/s not far below.
// Measured once (segmental SNR, dB, 8 / 6.4 / 11.8 kbit/s): speech 10.8 /
// 8.0 / 14.1, quiet 13.0 / 10.3 / 16.8, loud 10.5 / 7.5 / 13.7, tones
// 35.1 / 30.8 / 40.7, dtmf 12.9 / 7.8 / 24.8; 11.8 kbit/s coded speech
// with almost only forward frames, tones and dtmf mostly backward ones.
TEST(G729Rates, ReconstructionFollowsTheInputAtEachRate)
{
  for (const char * name : { "speech", "quiet", "loud", "tones", "dtmf" }) {
    const std::vector<int16_t> input = Corpus(name);
    double snr[4] = {};
    int backward = 0;
    for (int32_t mode : { 0, 2, 3 }) {
      const CodedStream run = EncodeRun(input, Always(mode), 0);
      snr[mode] = ReconstructionSnr(run);
      if (mode == 3)
        for (const Frame & f : run.frames)
          backward += Unpack(f).backward;
    }
    std::printf("%-8s reconstructed speech: 8 kbit/s %.2f dB, 6.4 kbit/s %.2f dB, 11.8 kbit/s %.2f dB "
                "(%.1f%% backward frames)\n",
                name, snr[0], snr[2], snr[3], 100.0 * backward / (input.size() / 80));
    EXPECT_GT(snr[3], snr[0] + 1.5) << name;
    EXPECT_GT(snr[2], snr[0] - 6.0) << name;
  }
}

// Every slot codes the 6.4 and 11.8 kbit/s modes alike run after run, and
// about as closely to the input as slot 0.
TEST(G729Rates, SlotsAgreeAndRunsRepeat)
{
  const std::vector<int16_t> speech = Corpus("speech");
  double reference[4] = {};
  engine_test::ForEachSlot([&](int slot) {
    for (int32_t mode : { 2, 3 }) {
      const CodedStream first = EncodeRun(speech, Always(mode), 0), second = EncodeRun(speech, Always(mode), 0);
      ASSERT_EQ(first.frames.size(), second.frames.size());
      for (size_t i = 0; i < first.frames.size(); ++i)
        ASSERT_EQ(first.frames[i].bytes, second.frames[i].bytes) << "mode " << mode << " frame " << i;
      const double snr = ReconstructionSnr(first);
      if (slot == 0) {
        reference[mode] = snr;
      } else {
        EXPECT_NEAR(snr, reference[mode], 0.5) << "mode " << mode;
      }
    }
  });
}

// A running encoder switched 0 -> 2 -> 3 -> 0 ... every 20 frames over
// speech, dtmf and tones: each frame has its mode's type, and the frames of
// each mode follow the input about as closely as those of an encoder that
// stays in it, so nothing restarts at a switch. Measured once: within
// 0.4 dB either way; an encoder restarted at every switch lost 1.0 to
// 1.4 dB.
TEST(G729Rates, SwitchingModesKeepsTheMemories)
{
  std::vector<int16_t> input = Corpus("speech");
  for (const char * name : { "dtmf", "tones" }) {
    const std::vector<int16_t> more = Corpus(name);
    input.insert(input.end(), more.begin(), more.end());
  }
  const int32_t cycle[3] = { 0, 2, 3 };
  auto modeOf = [&](size_t frame) { return cycle[(frame / 20) % 3]; };
  int backwardThenForward = 0;
  bool lastBackward = false;
  const CodedStream switched = EncodeRun(input, modeOf, 0, [&](const G729EncoderState &, const G729EncoderState &,
                                                               const Frame & f) {
    const bool backward = f.type == G729FrameHighRate && Unpack(f).backward;
    backwardThenForward += lastBackward && f.type != G729FrameHighRate;
    lastBackward = backward;
  });
  for (size_t i = 0; i < switched.frames.size(); ++i)
    ASSERT_EQ(switched.frames[i].type, G729ModeRateIndex(modeOf(i)) + 2) << "frame " << i;
  // Switches out of backward frames happened: the next frame cannot
  // interpolate from a forward filter.
  EXPECT_GT(backwardThenForward, 0);
  for (int32_t mode : cycle) {
    const CodedStream alone = EncodeRun(input, Always(mode), 0);
    std::vector<int16_t> reference, inSwitched, inAlone;
    for (size_t i = 0; i < switched.frames.size(); ++i) {
      if (modeOf(i) != mode)
        continue;
      const auto from = [i](const std::vector<int16_t> & v) { return v.begin() + 80 * i; };
      reference.insert(reference.end(), from(switched.input), from(switched.input) + 80);
      inSwitched.insert(inSwitched.end(), from(switched.reconstruction), from(switched.reconstruction) + 80);
      inAlone.insert(inAlone.end(), from(alone.reconstruction), from(alone.reconstruction) + 80);
    }
    const double snrSwitched = SegmentalSnr(reference, inSwitched, 0), snrAlone = SegmentalSnr(reference, inAlone, 0);
    std::printf("mode %d frames: switched %.2f dB, alone %.2f dB\n", mode, snrSwitched, snrAlone);
    EXPECT_GT(snrSwitched, snrAlone - 0.6) << "mode " << mode;
  }
}

// With the VAD on, the pauses of speech give SID and untransmitted frames in
// every full mode, the speech its mode's frames; the comfort-noise seed
// starts again after every speech frame.
TEST(G729Rates, PausesGiveSilenceFramesInEveryFullMode)
{
  const std::vector<int16_t> input = Corpus("paused");
  for (int32_t mode : { 0, 2, 3 }) {
    const int32_t speechType = G729ModeRateIndex(mode) + 2;
    const CodedStream run = EncodeRun(input, Always(mode), 1, [&](const G729EncoderState &,
                                                                  const G729EncoderState & after, const Frame & f) {
      if (f.type == speechType) {
        EXPECT_EQ(after.noiseSeed, 11111);
      }
    });
    const int speech = run.Count(speechType), sid = run.Count(G729FrameSid),
              untransmitted = run.Count(G729FrameUntransmitted);
    std::printf("mode %d with VAD on paused speech: %d speech, %d SID, %d untransmitted frames\n", mode, speech, sid,
                untransmitted);
    EXPECT_EQ(speech + sid + untransmitted, static_cast<int>(run.frames.size())) << mode;
    EXPECT_GT(speech, static_cast<int>(run.frames.size() / 4)) << mode;
    EXPECT_GT(sid, 2) << mode;
    EXPECT_GT(untransmitted, sid) << mode;
  }
}
