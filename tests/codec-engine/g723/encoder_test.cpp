// The G.723.1 encoder at 6.3 and 5.3 kbit/s: its checks, its voice-path steps, the
// corpus encoded alike in every slot and decoded by our decoder at least as
// well as the peer's encode, and a bounded fuzz.
#include "codec-engine/g723/analysis.h"
#include "codec-engine/g723/bitstream.h"
#include "codec-engine/g723/encoder.h"
#include "codec-engine/g723/silence_coding.h"
#include "codec-engine/g723/g723_streams.h"
#include "codec-engine/harness/harness.h"
#include "common/test_paths.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>

namespace {

using namespace g723_test;

const std::string referenceDir = G723_PEER_REFERENCE;

// Our encode and decode against the peer's encode through our decoder, in
// segmental SNR: measured equal on the corpus (the frames are the same), so
// the margin only absorbs the peer's padded last frame.
const double snrMargin = 0.1;
// The coder's delay: the frame to code starts 60 samples before the input.
const size_t codecDelay = 60;

void WriteFile(const std::string & path, const void * data, size_t bytes)
{
  std::ofstream out(path, std::ios::binary);
  out.write(static_cast<const char *>(data), static_cast<std::streamsize>(bytes));
}

// The name of the first field in which two frames' parameters differ, or "".
std::string FirstDifferentField(const uint8_t * a, const uint8_t * b)
{
  G723FrameParams pa = {}, pb = {};
  G723UnpackFrame(a, &pa);
  G723UnpackFrame(b, &pb);
  struct Field
  {
    const char * name;
    size_t offset, size;
  };
  const Field fields[] = {
    { "frame type", offsetof(G723FrameParams, frameType), sizeof(pa.frameType) },
    { "LSP index", offsetof(G723FrameParams, lspIndex), sizeof(pa.lspIndex) },
    { "pitch lags", offsetof(G723FrameParams, pitchLag), sizeof(pa.pitchLag) },
    { "lag offsets", offsetof(G723FrameParams, lagOffset), sizeof(pa.lagOffset) },
    { "adaptive gains", offsetof(G723FrameParams, adaptiveGain), sizeof(pa.adaptiveGain) },
    { "fixed gains", offsetof(G723FrameParams, fixedGain), sizeof(pa.fixedGain) },
    { "grids", offsetof(G723FrameParams, grid), sizeof(pa.grid) },
    { "pulse trains", offsetof(G723FrameParams, pulseTrain), sizeof(pa.pulseTrain) },
    { "signs", offsetof(G723FrameParams, signs), sizeof(pa.signs) },
    { "positions", offsetof(G723FrameParams, positions), sizeof(pa.positions) },
  };
  for (const Field & f : fields)
    if (memcmp(reinterpret_cast<const char *>(&pa) + f.offset, reinterpret_cast<const char *>(&pb) + f.offset, f.size))
      return f.name;
  return memcmp(a, b, G723FrameBytes(a[0])) ? "bytes" : "";
}

// Every slot encodes the corpus into the same frames; decoded by our
// decoder they are at least as good as the peer's encode. Frames equal to
// the peer's are counted and reported (its encoder need not match ours bit
// for bit). Our frames and their decodes are left for the native check that
// the peer's decoder gives the same samples (g723_encoder_peer.sh).
TEST(G723Encoder, CorpusAgainstThePeer)
{
  for (const char * name : { "speech", "noise", "loud" }) {
    const std::vector<int16_t> input = ReadSamples(referenceDir + "/" + name + ".raw");
    ASSERT_FALSE(input.empty()) << name;
    std::vector<std::vector<uint8_t>> bySlot;
    engine_test::ForEachSlot([&](int) { bySlot.push_back(EncodeStream(input)); });
    const std::vector<uint8_t> & ours = bySlot[0];
    for (size_t s = 1; s < bySlot.size(); ++s)
      EXPECT_TRUE(ours == bySlot[s]) << name << " slot " << s;

    const std::vector<uint8_t> peer = ReadBytes(referenceDir + "/" + name + ".g723");
    size_t same = 0, frames = 0;
    std::string first;
    for (size_t at = 0; at + G723MaxFrameBytes <= ours.size() && at + G723MaxFrameBytes <= peer.size();
         at += G723MaxFrameBytes, ++frames) {
      const std::string field = FirstDifferentField(&ours[at], &peer[at]);
      same += field.empty();
      if (first.empty() && !field.empty())
        first = "frame " + std::to_string(frames) + ": " + field;
    }
    printf("[ G.723.1 ] %s: %zu of %zu frames equal to the peer's%s%s\n", name, same, frames,
           first.empty() ? "" : "; first difference in ", first.c_str());

    const std::vector<int16_t> decoded = DecodeStream(ours, false);
    const double ourSnr = SegmentalSnr(input, decoded, codecDelay);
    const double peerSnr = SegmentalSnr(input, DecodeStream(peer, false), codecDelay);
    printf("[ G.723.1 ] %s: segmental SNR %.2f dB, the peer's encode %.2f dB\n", name, ourSnr, peerSnr);
    EXPECT_GE(ourSnr, peerSnr - snrMargin) << name;

    const std::string base = referenceDir + "/ours_" + name;
    WriteFile(base + ".g723", ours.data(), ours.size());
    const std::vector<int16_t> withPostfilter = DecodeStream(ours, true);
    WriteFile(base + ".pf.raw", withPostfilter.data(), withPostfilter.size() * sizeof(int16_t));
    WriteFile(base + ".nopf.raw", decoded.data(), decoded.size() * sizeof(int16_t));
  }
}

TEST(G723Encoder, ChecksLeaveEverythingUnchanged)
{
  Encoder encoder(G723EncoderHighPass);
  G723EncoderState * st = encoder.state();
  const std::vector<int16_t> input(G723FrameLength, 1000);
  uint8_t bytes[G723MaxFrameBytes];
  memset(bytes, 0xA5, sizeof(bytes));
  int32_t size = 0;
  G723GetEncoderStateSize(&size);
  const std::vector<uint8_t> before(reinterpret_cast<uint8_t *>(st), reinterpret_cast<uint8_t *>(st) + size);
  EXPECT_EQ(G723NullPointer, G723EncodeFrame(nullptr, input.data(), 0, bytes));
  EXPECT_EQ(G723NullPointer, G723EncodeFrame(st, nullptr, 0, bytes));
  EXPECT_EQ(G723NullPointer, G723EncodeFrame(st, input.data(), 0, nullptr));
  st->head.tag = G723DecoderTag;
  EXPECT_EQ(G723BadTag, G723EncodeFrame(st, input.data(), 0, bytes));
  st->head.tag = G723EncoderTag;
  st->head.size = 0;
  EXPECT_EQ(G723BadSize, G723EncodeFrame(st, input.data(), 0, bytes));
  st->head.size = size;
  EXPECT_TRUE(before == std::vector<uint8_t>(reinterpret_cast<uint8_t *>(st), reinterpret_cast<uint8_t *>(st) + size));
  EXPECT_EQ(0xA5, bytes[0]);

  // A rate index of 7 takes the mode word's rate, 6.3 kbit/s here; after a
  // 5.3 kbit/s frame it keeps 5.3 kbit/s, and every such frame starts with
  // a fresh search budget.
  EXPECT_EQ(0, G723EncodeFrame(st, input.data(), 7, bytes));
  EXPECT_EQ(G723MaxFrameBytes, G723FrameBytes(bytes[0]));
  EXPECT_EQ(st->scratchStart, st->scratchCurrent);
  for (int16_t rate : { int16_t{ G723Rate53 }, int16_t{ 7 }, int16_t{ G723Rate53 } }) {
    st->acelpBudget = -30000;
    EXPECT_EQ(0, G723EncodeFrame(st, input.data(), rate, bytes));
    EXPECT_EQ(20, G723FrameBytes(bytes[0])) << rate;
    EXPECT_EQ(1, st->head.mode & 1);
    EXPECT_GE(st->acelpBudget, 0) << rate;
  }
  EXPECT_EQ(0, G723EncodeFrame(st, input.data(), G723Rate63, bytes));
  EXPECT_EQ(G723MaxFrameBytes, G723FrameBytes(bytes[0]));
  EXPECT_EQ(0, st->head.mode & 1);
}

// The corpus at 5.3 kbit/s, and switching rate every frame: every slot
// makes the same frames, and they decode within a margin of the 6.3 kbit/s
// coder's SNR. The streams are left for ffmpeg's decoder
// (g723_encoder_peer.sh).
TEST(G723Encoder, LowRateCorpus)
{
  // Measured once, 5.3 against 6.3 kbit/s: speech 9.01 / 10.23 dB, noise
  // 2.52 / 3.20 dB, square wave 15.85 / 16.58 dB.
  const double lowRateMargin = 1.5;
  // Pulses coded at 60..63, which the decoders drop: the peer decodes these
  // streams too.
  int outside = 0;
  for (const char * name : { "speech", "noise", "loud" }) {
    const std::vector<int16_t> input = ReadSamples(referenceDir + "/" + name + ".raw");
    ASSERT_FALSE(input.empty()) << name;
    std::vector<std::vector<uint8_t>> bySlot;
    engine_test::ForEachSlot([&](int) {
      bySlot.push_back(EncodeStream(input, G723EncoderHighPass, G723Rate53));
      Encoder encoder(G723EncoderHighPass);
      std::vector<uint8_t> & stream = bySlot.back();
      for (size_t at = 0, frame = 0; at + G723FrameLength <= input.size(); at += G723FrameLength, ++frame)
        encoder.Frame(input.data() + at, stream, frame % 3 == 2 ? 7 : static_cast<int16_t>(frame & 1));
    });
    for (size_t s = 1; s < bySlot.size(); ++s)
      EXPECT_TRUE(bySlot[0] == bySlot[s]) << name << " slot " << s;
    const size_t frames = input.size() / G723FrameLength;
    const std::vector<uint8_t> low(bySlot[0].begin(), bySlot[0].begin() + 20 * frames);
    const std::vector<uint8_t> mixed(bySlot[0].begin() + 20 * frames, bySlot[0].end());
    for (const auto & frame : SplitFrames(low)) {
      ASSERT_EQ(20u, frame.size());
      G723FrameParams p = {};
      G723UnpackFrame(frame.data(), &p);
      for (int s = 0; s < G723Subframes; ++s)
        for (int t = 2; t < 4; ++t)
          outside += ((p.positions[s] >> (3 * t)) & 7) * 8 + p.grid[s] + 2 * t >= G723SubframeLength;
    }

    const std::vector<int16_t> decoded = DecodeStream(low, false);
    const double lowSnr = SegmentalSnr(input, decoded, codecDelay);
    const double highSnr = SegmentalSnr(input, DecodeStream(EncodeStream(input), false), codecDelay);
    printf("[ G.723.1 ] %s: segmental SNR %.2f dB at 5.3 kbit/s, %.2f dB at 6.3 kbit/s\n", name, lowSnr, highSnr);
    EXPECT_GE(lowSnr, highSnr - lowRateMargin) << name;

    for (const auto & stream : { std::make_pair(std::string("53"), low), std::make_pair(std::string("mixed"), mixed) }) {
      const std::string base = referenceDir + "/ours_" + name + stream.first;
      WriteFile(base + ".g723", stream.second.data(), stream.second.size());
      const std::vector<int16_t> withPostfilter = DecodeStream(stream.second, true);
      const std::vector<int16_t> without = DecodeStream(stream.second, false);
      WriteFile(base + ".pf.raw", withPostfilter.data(), withPostfilter.size() * sizeof(int16_t));
      WriteFile(base + ".nopf.raw", without.data(), without.size() * sizeof(int16_t));
    }
  }
  printf("[ G.723.1 ] 5.3 kbit/s pulses coded outside the subframe: %d\n", outside);
  EXPECT_GT(outside, 0);
}

TEST(G723Encoder, VoicePathSteps)
{
  Encoder encoder(0);
  G723EncoderState * st = encoder.state();
  // Sine detection: 14 of the 15 newest bits; bit 15 is dropped.
  struct Sine { uint16_t bits; int16_t answer; };
  for (const Sine & c : { Sine{ 0x7FFF, -1 }, Sine{ 0xBFFF, -1 }, Sine{ 0xBFFE, 1 }, Sine{ 0x3FFF, -1 }, Sine{ 0, 1 } }) {
    st->sineHistory = c.bits;
    EXPECT_EQ(c.answer, G723SineDetect(st)) << c.bits;
    EXPECT_EQ(c.bits & 0x7FFF, st->sineHistory);
  }

  struct Norm { int32_t v, shift; };
  for (const Norm & c : { Norm{ 0, 0 }, Norm{ 1, 30 }, Norm{ 0x40000000, 0 }, Norm{ -1, 31 }, Norm{ INT32_MIN, 0 },
                          Norm{ -0x40000000, 1 }, Norm{ 0x7FFFFFFF, 0 } })
    EXPECT_EQ(c.shift, G723NormShift32(c.v)) << c.v;

  // The frame autocorrelation: four equal subframes with shifts 2..5 sum
  // to 2^14 (1 + 1/2 + 1/4 + 1/8) times the values at shift 2 + 14, then
  // come down to 16 significant bits.
  int16_t acf[4][11];
  const int16_t shifts[4] = { 2, 3, 4, 5 };
  for (auto & row : acf)
    for (int k = 0; k < 11; ++k)
      row[k] = static_cast<int16_t>(16000 - 1000 * k);
  memset(st->acfHistory, 0, sizeof(st->acfHistory));
  st->acfHistory[0][0] = 77;
  G723UpdateFrameAcf(st, acf, shifts);
  EXPECT_EQ(77, st->acfHistory[1][0]);
  EXPECT_EQ(40, st->acfShifts[1]);
  const int32_t sum = 16000 * 16384 + 16000 * 8192 + 16000 * 4096 + 16000 * 2048;   // 491520000
  const int32_t r = 16 - G723NormShift32(sum);
  EXPECT_EQ(static_cast<int16_t>(sum >> r), st->acfHistory[0][0]);
  EXPECT_EQ(2 + 14 - r, st->acfShifts[0]);

  // The adaptive contribution, filtered by a unit response (8192 in Q13, so
  // 2^14 after the doubling), comes off the target rounded.
  int16_t impulse[60] = { 16384 }, contribution[60] = { 100, -3 }, target[60] = { 500, 7, 32767 };
  contribution[2] = -32768;
  G723SubtractAdaptiveContribution(impulse, contribution, target);
  EXPECT_EQ(400, target[0]);
  EXPECT_EQ(10, target[1]);
  EXPECT_EQ(32767, target[2]);

  // Taming: short lags look at the newest zone; a lag of 90 at zones 1 and 2.
  for (int32_t & e : st->tamingErrors)
    e = 0x10000;
  st->tamingErrors[2] = 0x200000;
  G723UpdateTaming(st, 20, 1, 0, G723Rate63);
  // Vector 0's largest gain is 1024 (1/32): 4 + 4 (2^16 / 32).
  EXPECT_EQ(8196, st->tamingErrors[0]);
  EXPECT_EQ(8196, st->tamingErrors[1]);
  EXPECT_EQ(0x10000, st->tamingErrors[2]);
  EXPECT_EQ(0x10000, st->tamingErrors[3]);
  EXPECT_EQ(0x200000, st->tamingErrors[4]);
  G723UpdateTaming(st, 90, 1, 84, G723Rate63);
  EXPECT_GT(st->tamingErrors[1], st->tamingErrors[0]);
  EXPECT_EQ(8196, st->tamingErrors[2]);
}

// The stationarity test: a flat frame is as near to the flat filter as its
// residual allows, and far from it when a filter would remove half of it.
TEST(G723Encoder, SilenceCodingSteps)
{
  EXPECT_EQ(static_cast<int32_t>(sizeof(G723VadState)), G723VadStateSize());
  const int16_t flat[G723LpcOrder] = { 0 };
  int16_t correlation[G723LpcOrder + 1];
  int16_t shift = 0;
  G723FilterCorrelation(flat, correlation, &shift);
  EXPECT_EQ(2, shift);
  EXPECT_EQ(4096, correlation[0]);
  for (int i = 1; i <= G723LpcOrder; ++i)
    EXPECT_EQ(0, correlation[i]) << i;
  const int16_t acf[G723LpcOrder + 1] = { 1000 };
  EXPECT_EQ(1, G723FiltersSimilar(correlation, shift, acf, 1000));

  // The past frames' filter: the predictor of the three previous frames'
  // autocorrelations aligned and summed.
  Encoder encoder(G723EncoderHighPass);
  G723EncoderState * st = encoder.state();
  for (int f = 1; f <= 3; ++f) {
    for (int k = 0; k <= G723LpcOrder; ++k)
      st->acfHistory[f][k] = static_cast<int16_t>(k == 0 ? 20000 : k == 1 ? 10000 * f / 3 : 0);
    st->acfShifts[f] = static_cast<int16_t>(f);
  }
  int16_t sum[G723LpcOrder + 1], sumShift = 0, expected[G723LpcOrder], filter[G723LpcOrder];
  G723SumAlignedAcf(st->acfHistory + 1, st->acfShifts + 1, 3, sum, &sumShift);
  uint16_t detector = 0;
  int16_t error = 0;
  G723LevinsonDurbin(sum, &detector, &error, expected);
  G723PastAverageFilter(st, filter);
  EXPECT_EQ(0, memcmp(expected, filter, sizeof(filter)));
  EXPECT_NE(0, filter[0]);
  EXPECT_EQ(0, G723FiltersSimilar(correlation, shift, acf, 500));
}

// With voice activity detection: every slot makes the same frames at both
// rates; noise after speech starts with a SID frame, and stationary noise
// goes on untransmitted. The streams are left for ffmpeg's decoder, which
// must make the same comfort noise.
TEST(G723Encoder, SilenceCoding)
{
  const std::vector<int16_t> speech = ReadSamples(referenceDir + "/speech.raw");
  ASSERT_GE(speech.size(), 60u * G723FrameLength);
  std::mt19937 random(45);
  std::vector<int16_t> paused(speech.begin(), speech.begin() + 30 * G723FrameLength);
  for (int level : { 30, 100 }) {
    for (size_t i = 0; i < 40 * G723FrameLength; ++i)
      paused.push_back(static_cast<int16_t>(static_cast<int>(random() % (2 * level + 1)) - level));
    paused.insert(paused.end(), speech.begin() + 30 * G723FrameLength, speech.begin() + 60 * G723FrameLength);
  }
  const std::vector<int16_t> noise = ReadSamples(referenceDir + "/noise.raw");
  const int32_t flags = G723EncoderHighPass | G723EncoderVad;
  for (int16_t rate : { int16_t{ G723Rate63 }, int16_t{ G723Rate53 } }) {
    for (const auto & input : { std::make_pair(std::string("paused"), paused), std::make_pair(std::string("noise"), noise),
                                std::make_pair(std::string("speech"), speech) }) {
      std::vector<std::vector<uint8_t>> bySlot;
      int32_t adaptationMax = 0;
      engine_test::ForEachSlot([&](int) {
        Encoder encoder(flags);
        std::vector<uint8_t> stream;
        for (size_t at = 0; at + G723FrameLength <= input.second.size(); at += G723FrameLength) {
          encoder.Frame(input.second.data() + at, stream, rate);
          adaptationMax = std::max(adaptationMax, encoder.state()->vad->adaptationCount);
        }
        bySlot.push_back(stream);
      });
      const std::string name = input.first + (rate == G723Rate63 ? "vad" : "vad53");
      for (size_t s = 1; s < bySlot.size(); ++s)
        EXPECT_TRUE(bySlot[0] == bySlot[s]) << name << " slot " << s;
      EXPECT_LE(adaptationMax, 6) << name;

      const auto frames = SplitFrames(bySlot[0]);
      // The speech that follows the first noise section of "paused".
      const size_t onsetFrame = 70;
      size_t sid = 0, untransmitted = 0, firstNoise = 0, onsetDelay = 0;
      for (size_t f = 0; f < frames.size(); ++f) {
        const size_t size = frames[f].size();
        const size_t previous = f ? frames[f - 1].size() : 24;
        sid += size == 4;
        untransmitted += size == 1;
        if (size == 1) {
          EXPECT_EQ(3, frames[f][0]) << name << " frame " << f;
          EXPECT_LE(previous, 4u) << name << " frame " << f;   // never right after speech
        }
        if (size > 4) {
          EXPECT_EQ(rate == G723Rate63 ? 24u : 20u, size);
          if (f >= onsetFrame && !onsetDelay)
            onsetDelay = f - onsetFrame + 1;
        }
        if (size <= 4 && previous > 4) {
          EXPECT_EQ(4u, size) << name << " frame " << f;      // noise starts with a SID frame
        }
        if (size <= 4 && !firstNoise)
          firstNoise = f;
      }
      printf("[ G.723.1 ] %s: %zu frames, %zu SID, %zu untransmitted, first noise frame %zu\n", name.c_str(),
             frames.size(), sid, untransmitted, firstNoise);
      if (input.first == "paused") {
        // Measured once: noise from frame 30 is found at frame 39 (the
        // hangover), then one SID frame and 30 untransmitted ones; the
        // speech at frame 70 is active at once.
        EXPECT_GT(sid, 0u);
        EXPECT_GE(untransmitted, 25u) << name;
        EXPECT_EQ(1u, onsetDelay) << name;   // the first frame of the onset is active
      }

      const std::string base = referenceDir + "/ours_" + name;
      WriteFile(base + ".g723", bySlot[0].data(), bySlot[0].size());
      const std::vector<int16_t> withPostfilter = DecodeStream(bySlot[0], true);
      const std::vector<int16_t> without = DecodeStream(bySlot[0], false);
      WriteFile(base + ".pf.raw", withPostfilter.data(), withPostfilter.size() * sizeof(int16_t));
      WriteFile(base + ".nopf.raw", without.data(), without.size() * sizeof(int16_t));
    }
  }
}

// Random, full-scale, DC, square waves and silence, at both rates, with and
// without the high-pass filter and the detector: no crash, and every voice
// frame unpacks as a good frame.
TEST(G723Encoder, BoundedFuzz)
{
  std::mt19937 random(44);
  auto make = [&](int kind, size_t n) {
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; ++i) {
      switch (kind) {
      case 0: v[i] = static_cast<int16_t>(random()); break;
      case 1: v[i] = (i / 3) & 1 ? INT16_MIN : INT16_MAX; break;
      case 2: v[i] = INT16_MAX; break;
      case 3: v[i] = INT16_MIN; break;
      case 4: v[i] = (i / (10 + kind)) & 1 ? -20000 : 20000; break;
      case 5: v[i] = 0; break;
      default: v[i] = static_cast<int16_t>((random() % 2001) - 1000); break;
      }
    }
    return v;
  };
  for (int16_t rate : { int16_t{ G723Rate63 }, int16_t{ G723Rate53 } }) {
    for (int32_t flags : { 0, static_cast<int32_t>(G723EncoderHighPass),
                           static_cast<int32_t>(G723EncoderHighPass | G723EncoderVad) }) {
      for (int kind = 0; kind < 7; ++kind) {
        const std::vector<uint8_t> stream = EncodeStream(make(kind, 20 * G723FrameLength), flags, rate);
        const auto frames = SplitFrames(stream);
        ASSERT_EQ(20u, frames.size()) << kind;
        for (const auto & frame : frames) {
          if (flags & G723EncoderVad && frame.size() <= 4)
            continue;
          ASSERT_EQ(rate == G723Rate63 ? size_t{ G723MaxFrameBytes } : size_t{ 20 }, frame.size());
          G723FrameParams p = {};
          G723UnpackFrame(frame.data(), &p);
          EXPECT_EQ(0, p.badFrame) << "kind " << kind << " flags " << flags;
        }
        DecodeStream(stream, true);
      }
    }
  }
}

} // namespace
