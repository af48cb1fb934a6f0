// The decoder of the full kinds (0, 2, 3, 4): its contract, the pulses it
// reads against the encoder-side searches, the concealment rules of erased
// frames and parity errors at each rate, comfort noise, the 11.8 kbit/s LPC
// modes and post-filter factors, and crafted streams of every rate.
#include "codec-engine/g729/coder/bitstream.h"
#include "codec-engine/g729/coder/coder_state.h"
#include "codec-engine/g729/coder/coder_steps.h"
#include "codec-engine/g729/coder/coder_tables.h"
#include "codec-engine/g729/coder/decoder.h"
#include "codec-engine/g729/coder/full_decoder.h"
#include "codec-engine/g729/coder/full_postfilter.h"
#include "codec-engine/g729/g729_signals.h"
#include "codec-engine/g729/g729_streams.h"
#include "codec-engine/g729/gain/gain_tables.h"
#include "codec-engine/g729/high_rate_search/high_rate_search.h"
#include "codec-engine/g729/low_rate_search/low_rate_search.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace g729_test;

namespace {

const int32_t FullKinds[] = { 0, 2, 3, 4 };

// A decoder record of a kind with its scratch bank, and guard words after
// every output frame.
struct Decoder
{
  std::vector<uint64_t> memory, scratch;
  G729DecoderState * state;

  explicit Decoder(int32_t kind)
  {
    int32_t size = 0;
    EXPECT_EQ(G729GetDecoderStateSize(kind, &size), 0);
    memory.assign((size + 7) / 8, 0xA5A5A5A5A5A5A5A5ull);
    scratch.assign(G729ScratchBytes / 8, 0);
    state = reinterpret_cast<G729DecoderState *>(memory.data());
    EXPECT_EQ(G729AttachScratch(state, scratch.data()), 0);
    EXPECT_EQ(G729DecoderInit(state, kind), 0);
  }

  std::vector<int16_t> Frame(int32_t type, const std::vector<uint8_t> & bytes)
  {
    static const uint8_t none[15] = {};
    std::vector<int16_t> out(80 + 8, 0x7A7A);
    EXPECT_EQ(G729DecodeFrame(state, bytes.empty() ? none : bytes.data(), type, out.data()), 0);
    for (size_t i = 80; i < out.size(); ++i)
      EXPECT_EQ(out[i], 0x7A7A) << "written past the frame";
    EXPECT_EQ(state->scratch.cursor, state->scratch.start);
    out.resize(80);
    return out;
  }
};

int32_t LagIndex(int32_t lag)   // first subframe, fraction 0
{
  return lag < 85 ? 3 * (lag - 19) - 1 : lag + 112;
}

int32_t HighRateParity(int32_t index)
{
  return G729PitchParity(index) ^ ((index >> 1) & 1);
}

// A frame of valid random fields of a type (for 11.8 kbit/s the given mode
// bits), with a parity bit that checks.
struct Crafted
{
  int32_t type;
  std::vector<int32_t> fields;

  std::vector<uint8_t> Bytes() const
  {
    std::vector<uint8_t> bytes(15, 0);
    G729PackFrame(type, fields.data(), bytes.data());
    bytes.resize(G729FrameBytes(type));
    return bytes;
  }
};

Crafted Craft(std::mt19937 & rng, int32_t type, int32_t modeBits = 0)
{
  int32_t count = 0;
  const int32_t * widths = nullptr;
  if (type == G729FrameLowRate) {
    count = G729LowRateFields;
    widths = G729LowRateFieldBits;
  } else if (type == G729FrameSpeech) {
    count = G729SpeechFields;
    widths = G729SpeechFieldBits;
  } else {
    count = modeBits ? G729HighRateBackwardFields : G729HighRateForwardFields;
    widths = modeBits ? G729HighRateBackwardFieldBits : G729HighRateForwardFieldBits;
  }
  Crafted c{ type, std::vector<int32_t>(count) };
  for (int32_t i = 0; i < count; ++i)
    c.fields[i] = static_cast<int32_t>(rng() & ((1u << widths[i]) - 1));
  if (type == G729FrameSpeech) {
    c.fields[3] = G729PitchParity(c.fields[2]);
  } else if (type == G729FrameHighRate) {
    c.fields[0] = modeBits;
    const int32_t lag = modeBits ? 1 : 3;
    c.fields[lag + 1] = HighRateParity(c.fields[lag]);
  }
  return c;
}

std::vector<Frame> SpeechFrames()
{
  return ReadFrames(PeerDir() + "/speech.bcg");
}

double Rms(const std::vector<int16_t> & x)
{
  double e = 0;
  for (int16_t v : x)
    e += static_cast<double>(v) * v;
  return x.empty() ? 0.0 : std::sqrt(e / x.size());
}

bool Finite(const float * x, size_t n)
{
  for (size_t i = 0; i < n; ++i)
    if (!std::isfinite(x[i]))
      return false;
  return true;
}

} // namespace

TEST(G729FullDecoder, RecordsInitialiseAlikeAndRefusedCallsChangeNothing)
{
  for (int32_t kind : FullKinds) {
    Decoder d(kind);
    const std::vector<uint64_t> once = d.memory;
    EXPECT_EQ(G729DecoderInit(d.state, kind), 0);
    EXPECT_EQ(d.memory, once) << kind;
    EXPECT_EQ(d.state->scratch.start, reinterpret_cast<uint8_t *>(d.scratch.data()));
    EXPECT_EQ(d.state->voicing, 60);
    EXPECT_EQ(d.state->postfilterFactors[G729PostfilterPitchWeight], 0.25f);
    EXPECT_EQ(static_cast<const G729PostfilterRecord *>(d.state->postfilter)->gainMemory, 1.0f);
    const float * sums = static_cast<const float *>(d.state->hybridWindow);
    for (int k = 0; k < 31; ++k)
      EXPECT_EQ(sums[k], 0.0f) << k;
  }

  // Refused calls leave the record, the cursor and the output alone, and
  // the record decodes on as if they had not happened.
  const std::vector<Frame> frames = SpeechFrames();
  ASSERT_GT(frames.size(), 60u);
  Decoder d(4), twin(4);
  for (size_t i = 0; i < 20; ++i) {
    d.Frame(frames[i].type, frames[i].bytes);
    twin.Frame(frames[i].type, frames[i].bytes);
  }
  const std::vector<uint64_t> before = d.memory;
  std::vector<int16_t> out(80, 1234);
  const uint8_t * bytes = frames[20].bytes.data();
  EXPECT_EQ(G729DecodeFrame(nullptr, bytes, 3, out.data()), G729NullPointer);
  EXPECT_EQ(G729DecodeFrame(d.state, nullptr, 3, out.data()), G729NullPointer);
  EXPECT_EQ(G729DecodeFrame(d.state, bytes, 3, nullptr), G729NullPointer);
  d.state->tag = 0x1234;
  EXPECT_EQ(G729DecodeFrame(d.state, bytes, 3, out.data()), G729BadKindOrTag);
  EXPECT_EQ(d.state->scratch.cursor, d.state->scratch.start);
  d.state->tag = G729DecoderTag;
  const int32_t size = d.state->size;
  d.state->size = 0;
  EXPECT_EQ(G729DecodeFrame(d.state, bytes, 3, out.data()), G729BadSize);
  d.state->size = size;
  EXPECT_EQ(d.memory, before);
  EXPECT_EQ(out, std::vector<int16_t>(80, 1234));
  for (size_t i = 20; i < 60; ++i)
    EXPECT_EQ(d.Frame(frames[i].type, frames[i].bytes), twin.Frame(frames[i].type, frames[i].bytes)) << i;

  // A type outside -1..4 is an erased frame, whose bytes are not read.
  for (int32_t type : { -2, 5, 77 }) {
    Decoder a(4), b(4);
    for (size_t i = 0; i < 10; ++i) {
      a.Frame(frames[i].type, frames[i].bytes);
      b.Frame(frames[i].type, frames[i].bytes);
    }
    EXPECT_EQ(a.Frame(type, std::vector<uint8_t>(15, 0xFF)), b.Frame(G729FrameErased, {})) << type;
    for (size_t i = 10; i < 20; ++i)
      EXPECT_EQ(a.Frame(frames[i].type, frames[i].bytes), b.Frame(frames[i].type, frames[i].bytes)) << type;
  }
}

// The decoder reads the 6.4 kbit/s positions through the inverse of the Gray
// code the encoder's search writes: every search result decodes back to the
// pulses the search placed.
TEST(G729FullDecoder, LowRatePulsesDecodeToWhatTheSearchPlaced)
{
  std::mt19937 rng(6400);
  std::normal_distribution<float> noise(0.0f, 100.0f);
  int differentWords = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const std::vector<float> h = engine_test::DecayingResponse(rng, 0.88f);
    std::vector<float> dn(40), rr(G729_LOW_RATE_MATRIX_SIZE), code(40), y(40), decoded(40);
    for (float & v : dn)
      v = noise(rng);
    // Now and then both pulses on one position.
    if (trial % 10 == 0)
      dn[1] = dn[6] = 1e4f;
    ASSERT_EQ(G729CorrMatrixLowRate(h.data(), rr.data()), 0);
    int32_t indexes[2] = { -1, -1 };
    ASSERT_EQ(G729AcelpSearchLowRate(dn.data(), rr.data(), h.data(), code.data(), y.data(), indexes), 0);
    G729LowRateCodeVector(indexes[0], indexes[1], decoded.data());
    EXPECT_EQ(decoded, code) << "trial " << trial << " word " << indexes[0];
    // The Gray code changes the word in most cases: reading it plainly
    // would misplace those pulses.
    differentWords += (indexes[0] & 15) != G729LowRatePulseGrayDecode[indexes[0] & 15];
  }
  EXPECT_GT(differentWords, 100);
}

// The 11.8 kbit/s pulses of both LPC modes decode to what the encoder-side
// search placed.
TEST(G729FullDecoder, HighRatePulsesDecodeToWhatTheSearchPlaced)
{
  std::mt19937 rng(11800);
  std::normal_distribution<float> noise(0.0f, 100.0f);
  for (int trial = 0; trial < 200; ++trial) {
    const int32_t backward = trial & 1;
    const std::vector<float> h = engine_test::DecayingResponse(rng, 0.85f);
    std::vector<float> dn(40), cn(40), code(40), y(40), decoded(40);
    for (size_t i = 0; i < 40; ++i) {
      dn[i] = noise(rng);
      cn[i] = noise(rng);
    }
    int32_t words[5];
    ASSERT_EQ(G729AcelpSearchHighRate(backward, dn.data(), cn.data(), h.data(), code.data(), y.data(), words), 0);
    G729HighRateCodeVector(words, backward, decoded.data());
    EXPECT_EQ(decoded, code) << "trial " << trial;
  }
}

// The 6.4 kbit/s second lag inverts the encoder's 3 (T0 - t_min) + f - 6
// in the middle of its 16 values; its gains come through the Annex D maps,
// the code part at least 0.2 in the energy update. An erased 11.8 kbit/s
// subframe holds lag and fraction.
TEST(G729FullDecoder, LowRateLagsAndGains)
{
  for (int32_t index = 0; index < 16; ++index) {
    int32_t stored = 60, storedFraction = 0, lag = 0, fraction = 9;
    G729DecodePitchLag(index, &stored, &lag, &fraction, &storedFraction, 1, 0, G729RateLow);
    const int32_t tMin = 55;
    if (index < 4 || index > 11) {
      EXPECT_EQ(lag, index < 4 ? tMin + index : tMin + index - 6) << index;
      EXPECT_EQ(fraction, 0) << index;
    } else {
      EXPECT_EQ(3 * (lag - tMin) + fraction - 6, index);
      EXPECT_GE(lag, tMin + 3);
      EXPECT_LE(lag, tMin + 6);
      EXPECT_LE(std::abs(fraction), 1);
    }
    EXPECT_EQ(stored, lag);
    EXPECT_EQ(storedFraction, fraction);
  }
  int32_t stored = 77, storedFraction = -1, lag = 0, fraction = 0;
  G729DecodePitchLag(5, &stored, &lag, &fraction, &storedFraction, 0, 1, G729RateHigh);
  EXPECT_EQ(lag, 77);
  EXPECT_EQ(fraction, -1);
  EXPECT_EQ(stored, 77);

  float code[40] = {};
  code[3] = 1.0f;
  code[20] = -1.0f;
  for (int32_t first = 0; first < 8; ++first) {
    for (int32_t second = 0; second < 8; ++second) {
      float energies[4] = { -14.0f, -14.0f, -14.0f, -14.0f };
      const float predicted = G729PredictCodeGain(code, energies);
      float gp = 0, gc = 0;
      G729DecodeGains(8 * G729LowRateGainMap1[first] + G729LowRateGainMap2[second], code, &gp, &gc, G729RateLow,
                      energies);
      EXPECT_FLOAT_EQ(gp, G729GainCodebook1Small[2 * first] + G729GainCodebook2Small[2 * second]);
      const float gamma = G729GainCodebook1Small[2 * first + 1] + G729GainCodebook2Small[2 * second + 1];
      EXPECT_FLOAT_EQ(gc, gamma * predicted);
      EXPECT_NEAR(energies[0], 20.0f * std::log10(std::max(gamma, 0.2f)), 1e-4f);
    }
  }
}

// A run of erased frames after 8 kbit/s speech: the lag grows by one per
// subframe up to 143, gp decays by 0.9 (at most 0.9) and gc by 0.98 per
// subframe, the past energies take their mean less 4 dB, down to -14.
TEST(G729FullDecoder, ErasedSpeechFramesFollowTheConcealmentRules)
{
  const std::vector<Frame> frames = SpeechFrames();
  Decoder d(4);
  for (size_t i = 0; i < 40; ++i)
    d.Frame(frames[i].type, frames[i].bytes);
  d.state->prevLag = 139;
  for (int frame = 0; frame < 12; ++frame) {
    const G729DecoderState before = *d.state;
    d.Frame(G729FrameErased, {});
    const G729DecoderState & s = *d.state;
    EXPECT_EQ(s.prevLag, std::min(before.prevLag + 2, 143)) << frame;
    EXPECT_FLOAT_EQ(s.prevPitchGain, std::min(std::min(before.prevPitchGain * 0.9f, 0.9f) * 0.9f, 0.9f)) << frame;
    EXPECT_FLOAT_EQ(s.prevCodeGain, before.prevCodeGain * 0.98f * 0.98f) << frame;
    float energies[4];
    std::memcpy(energies, before.pastEnergies, sizeof energies);
    for (int sub = 0; sub < 2; ++sub) {
      const float mean = std::max(0.25f * (energies[0] + energies[1] + energies[2] + energies[3]) - 4.0f, -14.0f);
      std::memmove(energies + 1, energies, 3 * sizeof(float));
      energies[0] = mean;
    }
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(s.pastEnergies[k], energies[k], 1e-4f) << frame << " " << k;
    EXPECT_EQ(s.prevFrameType, G729FrameSpeech);
    EXPECT_EQ(s.erasureCounts[0], 2 * (frame + 1));
  }
  EXPECT_EQ(d.state->pastEnergies[0], -14.0f);
  // The next good frame ends the run.
  d.Frame(frames[40].type, frames[40].bytes);
  EXPECT_EQ(d.state->erasureCounts[0], 0);
  EXPECT_EQ(d.state->prevFlags[1], 0);
}

// Erased frames at 6.4 and 11.8 kbit/s: concealed at the rate of the last
// frame; at 11.8 kbit/s the lag and fraction are held, the first two
// erased subframes keep gp at 0.95 (1.0 once the signal is stationary) and
// the last code gain, later ones mute the last good gains.
TEST(G729FullDecoder, ErasedFramesAtTheOtherRates)
{
  std::mt19937 rng(29);
  {
    Decoder d(4);
    for (int i = 0; i < 10; ++i)
      d.Frame(G729FrameLowRate, Craft(rng, G729FrameLowRate).Bytes());
    const int32_t lag = d.state->prevLag;
    d.Frame(G729FrameErased, {});
    EXPECT_EQ(d.state->prevFrameType, G729FrameLowRate);
    EXPECT_EQ(d.state->prevLag, std::min(lag + 2, 143));
  }
  for (int32_t modeBits : { 0, 3 }) {
    Decoder d(4);
    for (int i = 0; i < 4; ++i)
      d.Frame(G729FrameHighRate, Craft(rng, G729FrameHighRate, modeBits).Bytes());
    const G729DecoderState good = *d.state;
    ASSERT_LT(good.erasureCounts[1], 30);   // not stationary yet
    d.Frame(G729FrameErased, {});
    const G729DecoderState & s = *d.state;
    EXPECT_EQ(s.prevFrameType, G729FrameHighRate);
    EXPECT_EQ(s.prevFlags[2], modeBits ? 1 : 0) << "the LPC mode is kept";
    EXPECT_EQ(s.prevFraction, good.prevFraction);
    EXPECT_EQ(s.prevPitchGain, 0.95f);
    EXPECT_EQ(s.prevCodeGain, good.prevHighRateGains[1]);
    d.Frame(G729FrameErased, {});   // subframes 2 and 3: attenuation 1, then 0.98
    EXPECT_FLOAT_EQ(d.state->prevPitchGain, good.prevHighRateGains[0] * 0.98f);
    EXPECT_FLOAT_EQ(d.state->prevCodeGain, good.prevHighRateGains[1] * 0.98f);
    EXPECT_FLOAT_EQ(d.state->erasureAttenuation, 0.98f * 0.98f);
    d.Frame(G729FrameHighRate, Craft(rng, G729FrameHighRate, modeBits).Bytes());
    EXPECT_EQ(d.state->erasureAttenuation, 1.0f);
  }
  // Stationary: 15 backward frames (30 subframes) in a row.
  Decoder d(4);
  for (int i = 0; i < 16; ++i)
    d.Frame(G729FrameHighRate, Craft(rng, G729FrameHighRate, 3).Bytes());
  EXPECT_EQ(d.state->erasureCounts[1], 30);
  const G729DecoderState good = *d.state;
  d.Frame(G729FrameErased, {});
  EXPECT_EQ(d.state->prevPitchGain, 1.0f);
  for (int i = 0; i < 4; ++i)   // erased subframes 2 .. 9: no attenuation yet
    d.Frame(G729FrameErased, {});
  EXPECT_EQ(d.state->erasureAttenuation, 1.0f);
  EXPECT_EQ(d.state->prevPitchGain, good.prevHighRateGains[0]);
  d.Frame(G729FrameErased, {});   // 10 and 11: the second one mutes
  EXPECT_FLOAT_EQ(d.state->erasureAttenuation, 0.995f);
}

// A wrong parity bit takes the stored lag in both subframes while the
// codebook and gain fields decode as usual; at 11.8 kbit/s the check folds
// in bit 1 of the index.
TEST(G729FullDecoder, ParityErrorsTakeTheStoredLag)
{
  const std::vector<Frame> frames = SpeechFrames();
  Decoder right(4), wrong(4);
  for (size_t i = 0; i < 30; ++i) {
    right.Frame(frames[i].type, frames[i].bytes);
    wrong.Frame(frames[i].type, frames[i].bytes);
  }
  const int32_t stored = wrong.state->prevLag;
  std::vector<uint8_t> bad = frames[30].bytes;
  bad[3] ^= 0x20;   // the parity bit follows the 26 bits of LSP and lag
  right.Frame(frames[30].type, frames[30].bytes);
  wrong.Frame(frames[30].type, bad);
  EXPECT_EQ(wrong.state->prevLag, std::min(stored + 2, 143));
  EXPECT_EQ(wrong.state->prevPitchGain, right.state->prevPitchGain);
  EXPECT_EQ(wrong.state->pastEnergies[0], right.state->pastEnergies[0]);
  EXPECT_EQ(wrong.state->pastEnergies[1], right.state->pastEnergies[1]);

  std::mt19937 rng(118);
  for (int32_t modeBits : { 0, 3 }) {
    const int32_t lagField = modeBits ? 1 : 3;
    Decoder a(4), b(4);
    for (int i = 0; i < 5; ++i) {
      Crafted c = Craft(rng, G729FrameHighRate, modeBits);
      c.fields[lagField] = LagIndex(100);
      c.fields[lagField + 1] = HighRateParity(c.fields[lagField]);
      c.fields[lagField + 8] = 17;   // the second lag, relative: 100 too
      a.Frame(G729FrameHighRate, c.Bytes());
      b.Frame(G729FrameHighRate, c.Bytes());
    }
    ASSERT_EQ(a.state->prevLag, 100);
    Crafted c = Craft(rng, G729FrameHighRate, modeBits);
    c.fields[lagField] = LagIndex(60);   // bit 1 set: the parity without it fails
    ASSERT_EQ((c.fields[lagField] >> 1) & 1, 1);
    c.fields[lagField + 8] = 17;
    c.fields[lagField + 1] = HighRateParity(c.fields[lagField]);
    a.Frame(G729FrameHighRate, c.Bytes());
    c.fields[lagField + 1] = G729PitchParity(c.fields[lagField]);
    b.Frame(G729FrameHighRate, c.Bytes());
    EXPECT_EQ(a.state->prevLag, 60) << "a checked parity decodes the lags";
    EXPECT_EQ(b.state->prevLag, 100) << "a parity error holds the stored lag";
  }
}

// At 11.8 kbit/s the lag tracking may replace the stored lag; the second
// subframe's relative lag still decodes against the first lag as sent.
TEST(G729FullDecoder, SecondLagIsRelativeToTheSentFirstLag)
{
  std::mt19937 rng(7);
  Decoder d(4);
  Crafted c = Craft(rng, G729FrameHighRate, 0);
  for (int i = 0; i < 10; ++i) {
    c.fields[3] = LagIndex(40);
    c.fields[4] = HighRateParity(c.fields[3]);
    c.fields[11] = 17;   // t_min + 5: 40 again
    d.Frame(G729FrameHighRate, c.Bytes());
  }
  EXPECT_EQ(d.state->pitchTracking[1], 7);   // a stable lag
  // The lag doubles: tracking holds 40 for the first subframe; the second
  // index codes 80 relative to the sent 80 and is held too.
  c.fields[3] = LagIndex(80);
  c.fields[4] = HighRateParity(c.fields[3]);
  d.Frame(G729FrameHighRate, c.Bytes());
  EXPECT_EQ(d.state->pitchTracking[0], 40);
  EXPECT_EQ(d.state->pitchTracking[1], 5);
}

// Comfort noise on every full kind: a type-0 frame after speech takes its
// gain from the last frame's energy, an SID then smooths it by 0.875; the
// kinds decode alike.
TEST(G729FullDecoder, ComfortNoiseOnEveryKind)
{
  const std::vector<Frame> vad = ReadFrames(PeerDir() + "/paused.vad.bcg");
  ASSERT_FALSE(vad.empty());
  std::vector<int16_t> reference;
  for (int32_t kind : FullKinds) {
    const std::vector<int16_t> out = Decode(vad, kind);
    if (reference.empty())
      reference = out;
    EXPECT_EQ(out, reference) << kind;
  }
  int noise = 0;
  for (const Frame & f : vad)
    noise += f.type < G729FrameSpeech;
  EXPECT_GT(noise, 50);

  const std::vector<Frame> frames = SpeechFrames();
  Decoder d(4);
  for (size_t i = 0; i < 30; ++i)
    d.Frame(frames[i].type, frames[i].bytes);
  float db = 0;
  int32_t index = 0;
  G729ComputeSidGain(&d.state->prevFrameEnergy, 0, &db, &index);
  d.Frame(G729FrameUntransmitted, {});
  const float first = G729SidGainTable[index];
  EXPECT_EQ(d.state->noiseGain, first);
  const int32_t sid[4] = { 0, 3, 5, (index + 6) & 31 };
  std::vector<uint8_t> bytes(2);
  G729PackFrame(G729FrameSid, sid, bytes.data());
  d.Frame(G729FrameSid, bytes);
  EXPECT_FLOAT_EQ(d.state->noiseGain, 0.875f * first + 0.125f * G729SidGainTable[(index + 6) & 31]);
  EXPECT_NE(d.state->noiseSeed, 11111);
  // An erased frame after an SID is untransmitted; speech resets the seed.
  d.Frame(G729FrameErased, {});
  EXPECT_EQ(d.state->prevFrameType, G729FrameUntransmitted);
  d.Frame(frames[31].type, frames[31].bytes);
  EXPECT_EQ(d.state->noiseSeed, 11111);
}

// 11.8 kbit/s: any non-zero mode bits read as backward; while backward
// frames dominate the post-filter's factors fall by their steps to 0 in 20
// frames; a forward frame raises them again.
TEST(G729FullDecoder, BackwardModeAndPostfilterFactors)
{
  std::mt19937 rng(3);
  const Crafted c = Craft(rng, G729FrameHighRate, 3);
  std::vector<int16_t> outputs[3];
  for (int32_t modeBits : { 1, 2, 3 }) {
    Decoder d(4);
    Crafted m = c;
    m.fields[0] = modeBits;
    outputs[modeBits - 1] = d.Frame(G729FrameHighRate, m.Bytes());
    EXPECT_EQ(d.state->prevFlags[2], 1) << modeBits;
  }
  EXPECT_EQ(outputs[0], outputs[2]);
  EXPECT_EQ(outputs[1], outputs[2]);

  // Loud backward frames until they dominate, then 20 more.
  Decoder d(4);
  const float * f = d.state->postfilterFactors;
  int frames = 0;
  while (!d.state->prevFlags[0] && frames < 100) {
    Crafted b = Craft(rng, G729FrameHighRate, 3);
    b.fields[8] = b.fields[15] = 0x3F;   // strong gains
    d.Frame(G729FrameHighRate, b.Bytes());
    ++frames;
  }
  ASSERT_TRUE(d.state->prevFlags[0]) << "backward frames never dominated";
  std::printf("backward-dominant after %d frames, factors %.4f %.4f %.4f\n", frames, f[0], f[1], f[2]);
  EXPECT_FLOAT_EQ(f[G729PostfilterPitchWeight], 0.25f - 0.0125f);
  for (int i = 1; i < 20; ++i) {
    Crafted b = Craft(rng, G729FrameHighRate, 3);
    b.fields[8] = b.fields[15] = 0x3F;
    d.Frame(G729FrameHighRate, b.Bytes());
    ASSERT_TRUE(d.state->prevFlags[0]);
  }
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(f[k], 0.0f, 1e-6f) << k;
  d.Frame(G729FrameHighRate, Craft(rng, G729FrameHighRate, 0).Bytes());
  EXPECT_NEAR(f[G729PostfilterPitchWeight], 0.0125f, 1e-6f);
  EXPECT_NEAR(f[G729PostfilterDenominator], 0.035f, 1e-6f);
  EXPECT_NEAR(f[G729PostfilterNumerator], 0.0325f, 1e-6f);
  // The other rates use the main body's factors.
  d.Frame(G729FrameLowRate, Craft(rng, G729FrameLowRate).Bytes());
  EXPECT_EQ(f[G729PostfilterPitchWeight], 0.5f);
  EXPECT_EQ(f[G729PostfilterDenominator], 0.7f);
  EXPECT_EQ(f[G729PostfilterNumerator], 0.55f);
}

// A residual periodic with a fractional period 50 - phase / 8: the
// long-term post-filter finds that delay, its short filter's version of the
// lagged signal follows the residual closely, and the long filter's closer
// still (the output then all but the residual itself).
TEST(G729FullDecoder, LongTermPostfilterFindsFractionalDelays)
{
  for (int32_t phase = 1; phase < 8; ++phase) {
    const double period = 50.0 - phase / 8.0;
    std::vector<float> x(G729PostfilterHistory + 40);
    for (size_t n = 0; n < x.size(); ++n) {
      double v = 0;
      for (int k = 1; k <= 12; ++k)
        v += 1000.0 / k * std::cos(2.0 * 3.141592653589793 * k * n / period + 0.7 * k);
      x[n] = static_cast<float>(v);
    }
    const float * residual = x.data() + G729PostfilterHistory;
    float work[7 * 41];
    G729PitchChoice choice;
    G729PitchPostfilterSearch(residual, 50, work, &choice);
    EXPECT_EQ(choice.delay, 50) << phase;
    EXPECT_EQ(choice.phase, phase);
    double energy = 0, shortError = 0, longError = 0;
    float out[40];
    EXPECT_EQ(G729PitchPostfilter(residual, 50, 0.5f, out), 50);
    for (int n = 0; n < 40; ++n) {
      energy += double(residual[n]) * residual[n];
      shortError += std::pow(double(choice.lagged[n]) - residual[n], 2);
      // out = g0 residual + (1 - g0) lagged with g0 = 2/3 here.
      longError += std::pow(3.0 * (double(out[n]) - residual[n]), 2);
    }
    const double shortSnr = 10 * std::log10(energy / shortError), longSnr = 10 * std::log10(energy / longError);
    std::printf("fraction %d/8: short filter %.1f dB, long filter %.1f dB\n", phase, shortSnr, longSnr);
    EXPECT_GT(shortSnr, 15.0) << phase;
    EXPECT_GT(longSnr, shortSnr + 10.0) << phase;
  }
}

// A stored lag of 144 (a second subframe's) reaches the long-term stage
// after an erasure: its search and filters read no further back than their
// 152 samples of history, whatever lies before it.
TEST(G729FullDecoder, LongTermPostfilterStaysInItsHistory)
{
  const size_t before = 16;
  std::vector<float> x(before + G729PostfilterHistory + 40);
  // A band-limited pulse train of period 145.625 with a pulse in the
  // subframe: at lag 144 the search ends on 146 - 3/8.
  for (size_t n = 0; n < x.size(); ++n) {
    double v = 0;
    for (int k = 1; k < 70; ++k)
      v += 100.0 * std::cos(2.0 * 3.141592653589793 * k * (double(n) - (before + G729PostfilterHistory + 20)) / 145.625);
    x[n] = static_cast<float>(v);
  }
  std::vector<float> cut = x;
  std::fill(cut.begin(), cut.begin() + before, 0.0f);
  for (int32_t lag = 140; lag <= 144; ++lag) {
    float out[40], outCut[40];
    const int32_t voicing = G729PitchPostfilter(x.data() + before + G729PostfilterHistory, lag, 0.5f, out);
    EXPECT_EQ(G729PitchPostfilter(cut.data() + before + G729PostfilterHistory, lag, 0.5f, outCut), voicing);
    EXPECT_EQ(0, std::memcmp(out, outCut, sizeof out)) << lag;
  }
}

// Crafted streams mixing the rates, both LPC modes, erasures, SID and
// untransmitted frames: the record stays finite, and speech frames that
// follow decode as on a fresh decoder after a while.
TEST(G729FullDecoder, CraftedStreamsOfEveryRate)
{
  const std::vector<Frame> speech = SpeechFrames();
  engine_test::ForEachSlot([&](int slot) {
    std::mt19937 rng(1000 + slot);
    Decoder d(4);
    size_t saturated = 0, samples = 0;
    for (int i = 0; i < 400; ++i) {
      const int pick = static_cast<int>(rng() % 10);
      std::vector<int16_t> out;
      if (pick < 2) {
        out = d.Frame(G729FrameLowRate, Craft(rng, G729FrameLowRate).Bytes());
      } else if (pick < 4) {
        out = d.Frame(G729FrameSpeech, Craft(rng, G729FrameSpeech).Bytes());
      } else if (pick < 8) {
        out = d.Frame(G729FrameHighRate, Craft(rng, G729FrameHighRate, static_cast<int32_t>(rng() % 4)).Bytes());
      } else if (pick < 9) {
        out = d.Frame(G729FrameErased, {});
      } else {
        const int32_t sid[4] = { int32_t(rng() & 1), int32_t(rng() & 31), int32_t(rng() & 15), int32_t(rng() & 31) };
        std::vector<uint8_t> bytes(2);
        G729PackFrame(G729FrameSid, sid, bytes.data());
        out = d.Frame(rng() & 1 ? G729FrameSid : G729FrameUntransmitted, bytes);
      }
      for (int16_t v : out)
        saturated += v == 32767 || v == -32768;
      samples += out.size();
      const G729DecoderState & s = *d.state;
      ASSERT_TRUE(Finite(s.excitation, 234) && Finite(s.synthesisMemory, 30) && Finite(s.prevBlendFilter, 31) &&
                  Finite(static_cast<const float *>(s.postfilter), G729PostfilterStateBytes / 4))
        << "slot " << slot << " frame " << i;
      ASSERT_GE(s.prevLag, 18);
      ASSERT_LE(s.prevLag, 145);
    }
    EXPECT_LT(static_cast<double>(saturated) / samples, 0.2) << slot;
    // Real speech afterwards converges on what a fresh decoder makes of it.
    Decoder fresh(4);
    std::vector<int16_t> a, b;
    for (size_t i = 0; i < 300 && i < speech.size(); ++i) {
      const std::vector<int16_t> x = d.Frame(speech[i].type, speech[i].bytes);
      const std::vector<int16_t> y = fresh.Frame(speech[i].type, speech[i].bytes);
      if (i >= 150) {
        a.insert(a.end(), x.begin(), x.end());
        b.insert(b.end(), y.begin(), y.end());
      }
    }
    EXPECT_GT(SegmentalSnr(b, a, 0), 30.0) << slot;
    EXPECT_GT(Rms(a), 100.0);
  });
}

// Full-scale frames saturate at 32767 and -32768.
TEST(G729FullDecoder, OutputSaturates)
{
  // The gain index with the largest code gain.
  int32_t loudest = 0;
  float largest = 0.0f;
  for (int32_t i = 0; i < 128; ++i) {
    const float gamma = G729GainCodebook1[2 * G729GainInverseMap1[i >> 4] + 1] +
                        G729GainCodebook2[2 * G729GainInverseMap2[i & 15] + 1];
    if (gamma > largest) {
      largest = gamma;
      loudest = i;
    }
  }
  std::mt19937 rng(5);
  Decoder d(4);
  bool high = false, low = false;
  for (int i = 0; i < 60; ++i) {
    Crafted c = Craft(rng, G729FrameSpeech);
    c.fields[6] = c.fields[10] = loudest;
    for (int16_t v : d.Frame(G729FrameSpeech, c.Bytes())) {
      high = high || v == 32767;
      low = low || v == -32768;
    }
  }
  EXPECT_TRUE(high);
  EXPECT_TRUE(low);
}
