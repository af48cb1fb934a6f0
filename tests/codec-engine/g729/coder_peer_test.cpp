// The coder against bcg729, a black box run natively (native/g729_peer.sh
// before the suite, native/bcg729_tool from the tests): its streams into our
// decoder, ours into its decoder.
#include "codec-engine/g729/coder/bitstream.h"
#include "codec-engine/g729/g729_streams.h"
#include "codec-engine/harness/harness.h"

#include "common/host_command.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdio>

using namespace g729_test;

namespace {

const char * const corpus[] = { "speech", "quiet", "loud", "paused", "noise", "tones", "dtmf", "clipped" };

// dB a mode-0 stream may lose against the mode-1 stream of the same input.
// Measured once: mode 0 gains up to 0.25 dB on speech in every decoder and
// loses at most 0.3 dB (dtmf) in bcg729's and ours, 1.45 dB (tones) in
// ffmpeg's.
const double FullSearchMargin = 2.0;

std::string PeerFile(const std::string & name)
{
  return PeerDir() + "/" + name;
}

// bcg729's decode of our frames.
std::vector<int16_t> PeerDecode(const std::vector<Frame> & frames, const std::string & name)
{
  WriteFrames(PeerFile(name + ".ours"), frames);
  EXPECT_EQ(RunHostCommand("./bcg729_tool dec " + name + ".ours " + name + ".ours.raw", PeerDir()), 0);
  return ReadPcm(PeerFile(name + ".ours.raw"));
}

// ffmpeg's g729 decoder on speech frames of one size (VAD off): 10 bytes
// at 8 kbit/s, 8 bytes at 6.4 kbit/s, which its raw reader takes only when
// told the bit rate.
std::vector<int16_t> FfmpegDecode(const std::vector<Frame> & frames, const std::string & name, int bitRate = 8000)
{
  std::vector<uint8_t> raw;
  for (const Frame & f : frames)
    raw.insert(raw.end(), f.bytes.begin(), f.bytes.end());
  WriteBytes(PeerFile(name + ".g729"), raw);
  EXPECT_EQ(RunHostCommand("ffmpeg -nostdin -loglevel error -y -f g729 -bit_rate " + std::to_string(bitRate) +
                             " -i " + name + ".g729 -f s16le -ac 1 " + name + ".ffmpeg.raw",
                           PeerDir()),
            0);
  return ReadPcm(PeerFile(name + ".ffmpeg.raw"));
}

} // namespace

TEST(G729CoderPeer, PeerStreamsIntoOurDecoder)
{
  engine_test::ForEachSlot([](int) {
    for (const char * name : corpus) {
      const std::vector<Frame> frames = ReadFrames(PeerFile(std::string(name) + ".bcg"));
      ASSERT_FALSE(frames.empty()) << name;
      const std::vector<int16_t> theirs = ReadPcm(PeerFile(std::string(name) + ".bcg.raw"));
      const std::vector<int16_t> ours = Decode(frames);
      const double snr = SegmentalSnr(theirs, ours, 0);
      std::printf("%-8s ours vs bcg729 decode: %.2f dB\n", name, snr);
      EXPECT_GT(snr, 10.0) << name;
    }
  });
}

TEST(G729CoderPeer, OurStreamsIntoPeerDecoder)
{
  for (const char * name : corpus) {
    const std::vector<int16_t> input = ReadPcm(PeerFile(std::string(name) + ".raw"));
    const std::vector<int16_t> theirs = ReadPcm(PeerFile(std::string(name) + ".bcg.raw"));
    const std::vector<int16_t> ours = PeerDecode(Encode(input, false), name);
    const int delayTheirs = BestDelay(input, theirs), delayOurs = BestDelay(input, ours);
    const double own = SegmentalSnr(input, theirs, delayTheirs), mine = SegmentalSnr(input, ours, delayOurs);
    std::printf("%-8s bcg729 %.2f dB (delay %d), ours into bcg729 %.2f dB (delay %d)\n", name, own, delayTheirs, mine,
                delayOurs);
    EXPECT_GT(mine, own - 1.0) << name;
  }
}

// The full search (mode 0) against the reduced one (mode 1): both decoded by
// bcg729, by ffmpeg and by our kind-1 decoder (the bitstream is the same).
TEST(G729CoderPeer, FullSearchStreamsDecodeAtLeastAsWell)
{
  for (const char * name : corpus) {
    const std::vector<int16_t> input = ReadPcm(PeerFile(std::string(name) + ".raw"));
    const std::vector<Frame> reduced = Encode(input, false, 1), full = Encode(input, false, 0);
    // ffmpeg (a second a run) on a few signals only.
    const bool ffmpeg = std::string(name) == "speech" || std::string(name) == "tones" || std::string(name) == "dtmf";
    const std::vector<int16_t> decodes[6] = { PeerDecode(reduced, std::string(name) + "-m1"),
                                              PeerDecode(full, std::string(name) + "-m0"),
                                              ffmpeg ? FfmpegDecode(reduced, std::string(name) + "-m1") : input,
                                              ffmpeg ? FfmpegDecode(full, std::string(name) + "-m0") : input,
                                              Decode(reduced),
                                              Decode(full) };
    double snr[6];
    for (int i = 0; i < 6; ++i)
      snr[i] = SegmentalSnr(input, decodes[i], BestDelay(input, decodes[i]));
    std::printf("%-8s mode 1 / mode 0: bcg729 %.2f / %.2f dB, ffmpeg %.2f / %.2f dB, ours %.2f / %.2f dB\n", name,
                snr[0], snr[1], snr[2], snr[3], snr[4], snr[5]);
    for (int i = 0; i < 6; i += 2)
      EXPECT_GT(snr[i + 1], snr[i] - FullSearchMargin) << name << " decoder " << i / 2;
  }
  // With the VAD on, mode 0 sends speech and silence frames, and decodes
  // about as well as mode 1 with the VAD on.
  const std::vector<int16_t> input = ReadPcm(PeerFile("paused.raw"));
  const std::vector<Frame> full = Encode(input, true, 0), reduced = Encode(input, true, 1);
  int speech = 0, silence = 0;
  for (const Frame & f : full)
    (f.type == 3 ? speech : silence)++;
  EXPECT_GT(speech, 0);
  EXPECT_GT(silence, 0);
  const std::vector<int16_t> fullOut = Decode(full), reducedOut = Decode(reduced);
  const double fullSnr = SegmentalSnr(input, fullOut, BestDelay(input, fullOut));
  const double reducedSnr = SegmentalSnr(input, reducedOut, BestDelay(input, reducedOut));
  std::printf("paused with VAD: mode 1 %.2f dB, mode 0 %.2f dB\n", reducedSnr, fullSnr);
  EXPECT_GT(fullSnr, reducedSnr - FullSearchMargin);
}

// The 6.4 kbit/s streams through ffmpeg's decoder, a coder nobody here
// wrote, beside the 8 kbit/s mode-0 streams through the same decoder.
// Measured once (segmental SNR against the input, dB, 6.4 / 8 kbit/s):
// speech 2.37 / 3.01, quiet 3.99 / 4.46, loud 2.17 / 2.97, paused 2.40 /
// 3.03, noise 0.21 / 0.38, tones 21.82 / 25.42, dtmf 7.24 / 10.54, clipped
// 3.62 / 4.47. With gain codes through the inverse maps the 6.4 kbit/s
// speech signals fell 3.5 to 4 dB below the 8 kbit/s ones and tones 21 dB,
// with positions not Gray-coded 3.7 to 5.4 dB and tones 25 dB.
TEST(G729CoderPeer, LowRateStreamsDecodeInFfmpeg)
{
  for (const char * name : corpus) {
    const std::vector<int16_t> input = ReadPcm(PeerFile(std::string(name) + ".raw"));
    const std::vector<Frame> low = Encode(input, false, 2), full = Encode(input, false, 0);
    for (const Frame & f : low) {
      ASSERT_EQ(f.type, 2);
      ASSERT_EQ(f.bytes.size(), 8u);
    }
    const std::vector<int16_t> lowOut = FfmpegDecode(low, std::string(name) + "-m2", 6400);
    const std::vector<int16_t> fullOut = FfmpegDecode(full, std::string(name) + "-m0");
    ASSERT_EQ(lowOut.size(), 80 * low.size()) << name;
    const int lowDelay = BestDelay(input, lowOut), fullDelay = BestDelay(input, fullOut);
    const double lowSnr = SegmentalSnr(input, lowOut, lowDelay), fullSnr = SegmentalSnr(input, fullOut, fullDelay);
    std::printf("%-8s ffmpeg decode: 6.4 kbit/s %.2f dB (delay %d), 8 kbit/s %.2f dB (delay %d)\n", name, lowSnr,
                lowDelay, fullSnr, fullDelay);
    // Two pulses a subframe lose most on the tone signals.
    const bool tonal = std::string(name) == "tones" || std::string(name) == "dtmf";
    EXPECT_GT(lowSnr, fullSnr - (tonal ? 5.0 : 1.5)) << name;
  }
}

namespace {

const char * const vadCorpus[] = { "speech", "paused", "noise", "silence", "quiet" };

double ActiveShare(const std::vector<Frame> & frames)
{
  int active = 0;
  for (const Frame & f : frames)
    active += f.type == 3;
  return frames.empty() ? 0.0 : static_cast<double>(active) / frames.size();
}

// The level in dB of the samples of the frames that are not speech frames.
double NoiseLevel(const std::vector<Frame> & frames, const std::vector<int16_t> & pcm)
{
  double sum = 0;
  size_t count = 0;
  for (size_t i = 0; i < frames.size() && 80 * (i + 1) <= pcm.size(); ++i) {
    if (frames[i].type == 3)
      continue;
    for (size_t n = 80 * i; n < 80 * (i + 1); ++n)
      sum += static_cast<double>(pcm[n]) * pcm[n];
    count += 80;
  }
  return count ? 10.0 * std::log10(sum / count + 1e-3) : -30.0;
}

} // namespace

// Comfort-noise levels in dB over the frames that are not speech frames:
// the input there, bcg729's decoder and ours on the same stream. Measured
// once: the two decoders part by up to 15 dB on the same SID frames, bcg729
// playing the stationary noise corpus 10 to 20 dB below the input's
// background and ours within 8 dB of it. Levels under 10 dB count as 10.
struct NoiseLevels
{
  double input, peer, ours;
};

void ExpectComfortNoise(const char * name, const NoiseLevels & l)
{
  auto atFloor = [](double v) { return v < 10.0 ? 10.0 : v; };
  EXPECT_NEAR(atFloor(l.ours), atFloor(l.peer), 16.0) << name;
  if (std::string(name) == "noise") {
    EXPECT_NEAR(l.ours, l.input, 8.0) << name;
  }
}

TEST(G729CoderPeer, PeerVadStreamsIntoOurDecoder)
{
  for (const char * name : vadCorpus) {
    const std::vector<Frame> frames = ReadFrames(PeerFile(std::string(name) + ".vad.bcg"));
    const std::vector<int16_t> input = ReadPcm(PeerFile(std::string(name) + ".raw"));
    const std::vector<int16_t> theirs = ReadPcm(PeerFile(std::string(name) + ".vad.bcg.raw"));
    const std::vector<int16_t> ours = Decode(frames);
    const NoiseLevels l{ NoiseLevel(frames, input), NoiseLevel(frames, theirs), NoiseLevel(frames, ours) };
    std::printf("%-8s bcg729 VAD stream: active %.2f, comfort noise: input %.1f dB, bcg729 %.1f dB, ours %.1f dB\n",
                name, ActiveShare(frames), l.input, l.peer, l.ours);
    ExpectComfortNoise(name, l);
  }
}

TEST(G729CoderPeer, OurVadStreamsIntoPeerDecoder)
{
  for (const char * name : vadCorpus) {
    const std::vector<int16_t> input = ReadPcm(PeerFile(std::string(name) + ".raw"));
    const std::vector<Frame> theirFrames = ReadFrames(PeerFile(std::string(name) + ".vad.bcg"));
    const std::vector<Frame> ourFrames = Encode(input, true);
    const std::vector<int16_t> theirs = PeerDecode(ourFrames, std::string(name) + ".vad");
    const std::vector<int16_t> ours = Decode(ourFrames);
    const NoiseLevels l{ NoiseLevel(ourFrames, input), NoiseLevel(ourFrames, theirs), NoiseLevel(ourFrames, ours) };
    std::printf("%-8s active: bcg729 %.2f ours %.2f; comfort noise: input %.1f dB, bcg729 %.1f dB, ours %.1f dB\n",
                name, ActiveShare(theirFrames), ActiveShare(ourFrames), l.input, l.peer, l.ours);
    EXPECT_NEAR(ActiveShare(ourFrames), ActiveShare(theirFrames), 0.2) << name;
    ExpectComfortNoise(name, l);
  }
}

// Index sweeps against table typos: each field of bcg729's speech frames is
// swept over all its values (the first lag with a consistent parity), and
// bcg729's decoder, ffmpeg's (a second opinion) and ours decode the swept
// stream; every value's frame must agree with the peers about as well as the
// run does. A frame far off names the field and value, that is the table
// row it reads. Measured once over 10048 frames: median agreement with
// bcg729 45 dB and its worst frame 15 dB; a frame below 10 dB against both
// peers is an outlier.
TEST(G729CoderPeer, IndexSweepsFindNoOutlierRow)
{
  std::vector<Frame> base;
  for (const Frame & f : ReadFrames(PeerFile("speech.bcg")))
    if (f.type == 3)
      base.push_back(f);
  ASSERT_GT(base.size(), 100u);
  const int sweptFields[] = { 0, 1, 2, 4, 5, 6, 7, 9, 10 };
  struct Row
  {
    int field, value;
  };
  std::vector<Frame> swept;
  std::vector<Row> rows;
  size_t next = 0;
  for (int field : sweptFields) {
    const int values = 1 << G729SpeechFieldBits[field];
    for (int v = 0; v < values; ++v) {
      Frame f = base[next++ % base.size()];
      int32_t fields[G729SpeechFields];
      G729UnpackFrame(3, f.bytes.data(), fields);
      fields[field] = v;
      if (field == 2)
        fields[3] = G729PitchParity(v);
      G729PackFrame(3, fields, f.bytes.data());
      swept.push_back(f);
      rows.push_back(Row{ field, v });
    }
  }
  const std::vector<int16_t> bcg = PeerDecode(swept, "sweep");
  {
    std::vector<uint8_t> raw;
    for (const Frame & f : swept)
      raw.insert(raw.end(), f.bytes.begin(), f.bytes.end());
    WriteBytes(PeerFile("sweep.g729"), raw);
    ASSERT_EQ(RunHostCommand("ffmpeg -nostdin -hide_banner -loglevel error -y -f g729 -i sweep.g729 -f s16le -ar 8000 "
                             "-ac 1 sweep.ff.raw",
                             PeerDir()),
              0);
  }
  const std::vector<int16_t> ff = ReadPcm(PeerFile("sweep.ff.raw"));
  const std::vector<int16_t> ours = Decode(swept);
  ASSERT_EQ(bcg.size(), ours.size());
  ASSERT_EQ(ff.size(), ours.size());
  auto frameSnr = [&](const std::vector<int16_t> & peer, size_t k) {
    const std::vector<int16_t> a(peer.begin() + 80 * k, peer.begin() + 80 * k + 80);
    const std::vector<int16_t> b(ours.begin() + 80 * k, ours.begin() + 80 * k + 80);
    return SegmentalSnr(a, b, 0);
  };
  std::vector<double> withBcg(swept.size()), withFf(swept.size());
  for (size_t k = 0; k < swept.size(); ++k) {
    withBcg[k] = frameSnr(bcg, k);
    withFf[k] = frameSnr(ff, k);
  }
  for (const std::vector<double> * figures : { &withBcg, &withFf }) {
    std::vector<double> sorted = *figures;
    std::sort(sorted.begin(), sorted.end());
    std::printf("sweep of %zu frames against %s: median %.1f dB, 1st percentile %.1f dB, worst %.1f dB\n",
                sorted.size(), figures == &withBcg ? "bcg729" : "ffmpeg", sorted[sorted.size() / 2],
                sorted[sorted.size() / 100], sorted[0]);
  }
  int outliers = 0;
  for (size_t k = 0; k < swept.size() && outliers <= 20; ++k) {
    if (withBcg[k] < 10.0 && withFf[k] < 10.0) {
      ++outliers;
      ADD_FAILURE() << "field " << rows[k].field << " value " << rows[k].value << ": " << withBcg[k]
                    << " dB against bcg729, " << withFf[k] << " dB against ffmpeg";
    }
  }
}

// The full decoder (kind 4) against ffmpeg's, whose post-filter is the
// G.729 main body's (kind 1's reduced one parts from it): bcg729's 8 kbit/s
// frames and our mode-0 and 6.4 kbit/s frames of the corpus, in every slot.
// Measured once (segmental SNR between the decodes): at 8 kbit/s kind 4 30.3
// (tones) to 42.7 dB, kind 1 22.6 to 35.1 dB, kind 4 ahead by 4.8 dB or
// more; at 6.4 kbit/s 35.0 to 35.8 dB on speech, 28.3 quiet, 25.9 tones, 9.4
// on the clipped square, whose output saturates. The same to 0.2 dB in every
// slot. Leaving out the tilt compensation or the long-term stage costs kind 4
// 10 to 25 dB on speech; a wrong row of the short or the long interpolation
// filters 0.8 to 1.1 dB of the mean over bcg729's speech streams (38.29 dB
// measured); the two dispersion responses exchanged take the 6.4 kbit/s
// speech mean from 33.1 to 23.7 dB, positions read without the Gray code to
// -0.8 dB.
TEST(G729CoderPeer, FullDecoderAgreesWithFfmpeg)
{
  const double Floor = 28.0, AheadOfReduced = 3.0, SpeechMean = 37.9;
  const double LowRateFloor = 20.0, LowRateSpeechMean = 32.5;
  struct Stream
  {
    std::string name;
    int bitRate;
    bool speech;   // a speech signal: bcg729's frames at 8 kbit/s, ours at 6.4
    std::vector<Frame> frames;
    std::vector<int16_t> ffmpeg;
  };
  std::vector<Stream> streams;
  for (const char * name : corpus) {
    const std::string n = name;
    const bool speech = n != "noise" && n != "tones" && n != "clipped";
    const std::vector<int16_t> input = ReadPcm(PeerFile(n + ".raw"));
    streams.push_back(Stream{ n + " bcg729", 8000, speech, ReadFrames(PeerFile(n + ".bcg")), {} });
    streams.push_back(Stream{ n + " mode-0", 8000, false, Encode(input, false, 0), {} });
    streams.push_back(Stream{ n + " mode-2", 6400, speech, Encode(input, false, 2), {} });
  }
  for (size_t i = 0; i < streams.size(); ++i)
    streams[i].ffmpeg = FfmpegDecode(streams[i].frames, "full" + std::to_string(i), streams[i].bitRate);
  engine_test::ForEachSlot([&](int slot) {
    double speechSum[2] = {}, speechCount[2] = {};
    for (const Stream & s : streams) {
      const bool lowRate = s.bitRate == 6400;
      const std::vector<int16_t> full = Decode(s.frames, 4);
      const double snrFull = SegmentalSnr(s.ffmpeg, full, BestDelay(s.ffmpeg, full));
      if (lowRate) {
        if (slot == 0)
          std::printf("%-15s against ffmpeg: kind 4 %.2f dB\n", s.name.c_str(), snrFull);
        // The clipped square saturates both decoders' output.
        if (s.name.rfind("clipped", 0) != 0) {
          EXPECT_GT(snrFull, LowRateFloor) << s.name << " slot " << slot;
        }
      } else {
        // Kind 1 reads the 8 kbit/s frames only.
        const std::vector<int16_t> reduced = Decode(s.frames, 1);
        const double snrReduced = SegmentalSnr(s.ffmpeg, reduced, BestDelay(s.ffmpeg, reduced));
        if (slot == 0)
          std::printf("%-15s against ffmpeg: kind 4 %.2f dB, kind 1 %.2f dB\n", s.name.c_str(), snrFull, snrReduced);
        EXPECT_GT(snrFull, Floor) << s.name << " slot " << slot;
        EXPECT_GT(snrFull, snrReduced + AheadOfReduced) << s.name << " slot " << slot;
      }
      if (s.speech) {
        speechSum[lowRate] += snrFull;
        ++speechCount[lowRate];
      }
    }
    std::printf("slot %d: kind 4 against ffmpeg on the speech streams, mean %.2f dB (bcg729's, 8 kbit/s), "
                "%.2f dB (ours, 6.4 kbit/s)\n",
                slot, speechSum[0] / speechCount[0], speechSum[1] / speechCount[1]);
    EXPECT_GT(speechSum[0] / speechCount[0], SpeechMean) << "slot " << slot;
    EXPECT_GT(speechSum[1] / speechCount[1], LowRateSpeechMean) << "slot " << slot;
  });
}

// 11.8 kbit/s has no peer here: on speech the round trip through our full
// decoder is at least as good as at 8 kbit/s, and speech at a conversational
// pace is coded with forward and backward filters alike. Measured once
// (segmental SNR against the input, 11.8 / 8 kbit/s): speech 3.31 / 3.02,
// loud 3.24 / 2.95, paused 3.34 / 3.05, slow 4.46 / 4.24 dB; backward frames
// 1 of 888 on the fast speech, 276 to 285 of 1188 on the slow.
TEST(G729CoderPeer, HighRateRoundTripsAtLeastAsWellAsEightKbits)
{
  engine_test::ForEachSlot([](int slot) {
    for (const char * name : { "speech", "loud", "paused", "slow" }) {
      const std::vector<int16_t> input = ReadPcm(PeerFile(std::string(name) + ".raw"));
      ASSERT_FALSE(input.empty()) << name;
      const std::vector<Frame> high = Encode(input, false, 3), full = Encode(input, false, 0);
      size_t backward = 0;
      for (const Frame & f : high) {
        ASSERT_EQ(f.type, 4);
        backward += (f.bytes[0] >> 6) == 3;
      }
      const std::vector<int16_t> highOut = Decode(high, 4), fullOut = Decode(full, 4);
      const double highSnr = SegmentalSnr(input, highOut, BestDelay(input, highOut));
      const double fullSnr = SegmentalSnr(input, fullOut, BestDelay(input, fullOut));
      if (slot == 0)
        std::printf("%-8s 11.8 kbit/s %.2f dB (%zu of %zu frames backward), 8 kbit/s %.2f dB\n", name, highSnr,
                    backward, high.size(), fullSnr);
      EXPECT_GE(highSnr, fullSnr) << name << " slot " << slot;
      if (std::string(name) == "slow") {
        EXPECT_GT(backward, high.size() / 10) << "slot " << slot;
        EXPECT_LT(backward, high.size() * 9 / 10) << "slot " << slot;
      }
    }
  });
}
