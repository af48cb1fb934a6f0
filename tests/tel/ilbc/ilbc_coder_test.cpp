/*
 * Exercises the iLBC coder's C interface directly. It checks mode initialisation, round-trip
 * quality on a synthetic voiced signal, and concealment of lost or invalid frames. It also covers
 * robustness to random bytes, the bit layout of a packed frame, float-to-sample conversion and
 * byte-exact repeatability. Coder pairs an encoder and a decoder state of one mode from kModes and
 * cuts a signal into whole frames. PrimedDecoder runs such a coder over a few frames so that a
 * test starts from a decoder with history. Decoder state is copied by value when a test needs two
 * decoders that continue from the same point.
 */
#include "signals.h"

#include "tel/codec/ilbc/bitstream.h"
#include "tel/codec/ilbc/ilbc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

// Sizes of one mode as the tests expect them: frame length in ms, bytes per encoded frame, samples
// per frame at 8 kHz (ms × 8, so 160 or 240) and subframes.
struct ModeCase
{
  int mode;
  int bytes;
  int samples;
  int subframes;
};

const ModeCase kModes[] = {
  { 20, 38, 160, 4 },
  { 30, 50, 240, 6 },
};

// An encoder and a decoder of one mode.
class Coder
{
  public:
    // The enhancer flag becomes the decoder's 0/1 argument. Initialisation results are not
    // checked, because only the two valid modes from kModes are passed here.
    explicit Coder(const ModeCase & mode, bool enhancer = true) : m_mode(mode)
    {
      ILbcInitEncoder(&m_encoder, mode.mode);
      ILbcInitDecoder(&m_decoder, mode.mode, enhancer ? 1 : 0);
    }

    // The encoder takes floats, so one frame of shorts is widened first. The caller must supply at
    // least m_mode.samples samples, and the output holds exactly one frame of bytes.
    std::vector<unsigned char> Encode(const short * samples)
    {
      std::vector<float> block(samples, samples + m_mode.samples);
      std::vector<unsigned char> bytes(m_mode.bytes);
      ILbcEncode(bytes.data(), block.data(), &m_encoder);
      return bytes;
    }

    // decodeMode 1 decodes the given bytes. 0 makes the decoder conceal a lost frame; the tests
    // pass 0 either with a null payload or with a good frame whose content then has no effect.
    std::vector<float> Decode(const std::vector<unsigned char> & bytes, int decodeMode = 1)
    {
      std::vector<float> block(m_mode.samples);
      ILbcDecode(block.data(), bytes.data(), &m_decoder, decodeMode);
      return block;
    }

    // Every frame of the signal encoded.
    std::vector<std::vector<unsigned char>> EncodeAll(const std::vector<short> & signal)
    {
      std::vector<std::vector<unsigned char>> frames;
      // Only whole frames are encoded, and a shorter tail is dropped: 4800 samples give 30 frames
      // of 160 samples or 20 frames of 240.
      for (size_t start = 0; start + m_mode.samples <= signal.size(); start += m_mode.samples)
        frames.push_back(Encode(signal.data() + start));
      return frames;
    }

    // Returned by reference so a test can read the mode info or copy the state to fork a second
    // decoder.
    ILbcDecoderState & DecoderState() { return m_decoder; }

  private:
    ModeCase m_mode;
    ILbcEncoderState m_encoder;
    ILbcDecoderState m_decoder;
};

// ILbcSampleFromFloat clamps and truncates, as DecodedFloatsBecomeSamplesLimitedAndTruncated
// checks case by case.
std::vector<short> ToSamples(const std::vector<float> & block)
{
  std::vector<short> samples;
  for (float value : block)
    samples.push_back(ILbcSampleFromFloat(value));
  return samples;
}

// A sum of squares in double; the concealment tests compare it against the last good frame's
// energy.
double Energy(const std::vector<float> & block)
{
  double sum = 0.0;
  for (float value : block)
    sum += double(value) * value;
  return sum;
}

// 64-bit FNV-1a.
unsigned long long Digest(const void * data, size_t size, unsigned long long hash = 14695981039346656037ull)
{
  const unsigned char * bytes = static_cast<const unsigned char *>(data);
  for (size_t i = 0; i < size; ++i)
    hash = (hash ^ bytes[i]) * 1099511628211ull;
  // Returning the running hash lets a caller pass it back as the third argument and continue one
  // digest over many buffers; Digest(nullptr, 0) yields the starting value.
  return hash;
}

// Each init answers the frame size in bytes (encoder) or samples (decoder) for modes 20 and 30,
// and 0 for any other mode or for a null state.
TEST(ILbcCoderTest, InitialisationAnswersTheSizesOfModes20And30Only)
{
  struct Case
  {
    int mode;
    int bytes;
    int samples;
  };
  const Case cases[] = { { 20, 38, 160 }, { 30, 50, 240 }, { 0, 0, 0 }, { 25, 0, 0 }, { -20, 0, 0 }, { 60, 0, 0 } };
  for (const Case & c : cases) {
    ILbcEncoderState encoder;
    ILbcDecoderState decoder;
    EXPECT_EQ(c.bytes, ILbcInitEncoder(&encoder, c.mode)) << c.mode;
    EXPECT_EQ(c.samples, ILbcInitDecoder(&decoder, c.mode, 1)) << c.mode;
    // Valid modes stop here; refused modes go on to check that their state does nothing.
    if (c.bytes != 0)
      continue;

    // A refused state neither writes nor reads.
    unsigned char bytes[50];
    // Fill patterns, 0xA5 in the bytes and 7.0 in the samples, reveal whether encode or decode
    // wrote either buffer.
    std::memset(bytes, 0xA5, sizeof(bytes));
    float samples[240];
    std::fill(std::begin(samples), std::end(samples), 7.0f);
    ILbcEncode(bytes, samples, &encoder);
    ILbcDecode(samples, bytes, &decoder, 1);
    EXPECT_EQ(0xA5, bytes[0]) << c.mode;
    EXPECT_EQ(7.0f, samples[0]) << c.mode;
  }
  EXPECT_EQ(0, ILbcInitEncoder(nullptr, 20));
  EXPECT_EQ(0, ILbcInitDecoder(nullptr, 20, 1));
}

TEST(ILbcCoderTest, VoicedSignalKeepsItsShapeWithAndWithoutTheEnhancer)
{
  // Measured once on this signal: 20 ms 15.4 dB with the enhancer and
  // 18.2 without; 30 ms 15.4 and 18.4.
  const std::vector<short> signal = VoicedSignal(4800);
  // The reference passes through the coder's own input and output high-pass filters, so the SNR
  // measures coding loss and not that filtering.
  const std::vector<short> reference = ThroughCoderHighPass(signal);
  for (const ModeCase & mode : kModes) {
    for (bool enhancer : { true, false }) {
      Coder coder(mode, enhancer);
      std::vector<short> decoded;
      for (const auto & frame : coder.EncodeAll(signal)) {
        // The empty-frame flag is the last bit of the frame, as the bit-order test packs it; the
        // encoder must never set it.
        ASSERT_EQ(0, frame.back() & 1) << "the empty-frame flag is clear";
        const std::vector<short> samples = ToSamples(coder.Decode(frame));
        decoded.insert(decoded.end(), samples.begin(), samples.end());
      }
      // With the enhancer, output lags input by 40 samples at 20 ms and 80 at 30 ms; SegmentalSnr
      // compares reference[i] with decoded[i + delay].
      const int delay = enhancer ? (mode.mode == 20 ? 40 : 80) : 0;
      const double snr = SegmentalSnr(reference, decoded, delay);
      EXPECT_GT(snr, enhancer ? 14.0 : 17.0) << mode.mode << " ms, enhancer " << enhancer;
    }
  }
}

// A decoder after some frames of the voiced signal, and the next frame.
struct PrimedDecoder
{
  // Encodes frames + 1 frames of the voiced signal and decodes all but the last, which is kept in
  // next; with frames = 6 at 20 ms, that is 1120 samples in 7 frames.
  PrimedDecoder(const ModeCase & mode, int frames) : coder(mode)
  {
    const auto encoded = coder.EncodeAll(VoicedSignal(mode.samples * (frames + 1)));
    for (int i = 0; i < frames; ++i)
      lastGood = coder.Decode(encoded[i]);
    next = encoded[frames];
  }

  Coder coder;
  std::vector<float> lastGood;
  std::vector<unsigned char> next;
};

// Each case unpacks a good frame, sets one parameter to a value no valid frame carries, repacks it
// and checks that the decoder treats the frame exactly like a lost one.
TEST(ILbcCoderTest, FramesThatCannotBeValidAreConcealedFromThePreviousFrames)
{
  struct Case
  {
    int mode;
    const char * what;
    void (*spoil)(ilbc::FrameParameters &);
  };
  const Case cases[] = {
    { 20, "empty-frame flag", [](ilbc::FrameParameters & p) { p.emptyFrame = 1; } },
    { 30, "empty-frame flag", [](ilbc::FrameParameters & p) { p.emptyFrame = 1; } },
    { 20, "start block 0", [](ilbc::FrameParameters & p) { p.startBlock = 0; } },
    { 30, "start block 0", [](ilbc::FrameParameters & p) { p.startBlock = 0; } },
    { 30, "start block 6", [](ilbc::FrameParameters & p) { p.startBlock = 6; } },
    { 30, "start block 7", [](ilbc::FrameParameters & p) { p.startBlock = 7; } },
    // 20 ms: the 23 samples beside the state have a codebook of 126 vectors.
    { 20, "extra index 126", [](ilbc::FrameParameters & p) { p.extra.index[1] = 126; } },
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " ms, " + c.what);
    const ModeCase & mode = kModes[c.mode == 20 ? 0 : 1];
    PrimedDecoder primed(mode, 6);
    ILbcModeInfo info = primed.coder.DecoderState().info;
    ilbc::FrameParameters parameters;
    ilbc::UnpackFrame(info, primed.next.data(), parameters);
    c.spoil(parameters);
    std::vector<unsigned char> spoilt(mode.bytes);
    ilbc::PackFrame(info, parameters, spoilt.data());

    // A copy of the primed state conceals with mode 0 and no payload, while the original decodes
    // the spoilt frame. The outputs must be identical and keep more than a tenth of the last good
    // frame's energy.
    ILbcDecoderState twin = primed.coder.DecoderState();
    std::vector<float> concealed(mode.samples);
    ILbcDecode(concealed.data(), nullptr, &twin, 0);
    const std::vector<float> decoded = primed.coder.Decode(spoilt);
    EXPECT_EQ(concealed, decoded);
    EXPECT_GT(Energy(decoded), 0.1 * Energy(primed.lastGood));

    // Both go on alike with the next good frame.
    std::vector<float> after(mode.samples);
    // The same good frame must then give equal output from both states, which shows the spoilt
    // frame left the decoder as a loss would.
    ILbcDecode(after.data(), primed.next.data(), &twin, 1);
    EXPECT_EQ(after, primed.coder.Decode(primed.next));
  }
}

// Twelve concealed frames in a row: the first must keep over a tenth of the last good frame's
// energy, and the twelfth must fall below a millionth of the first.
TEST(ILbcCoderTest, ConcealmentFadesOutOverALongLoss)
{
  for (const ModeCase & mode : kModes) {
    SCOPED_TRACE(mode.mode);
    PrimedDecoder primed(mode, 6);
    std::vector<double> energies;
    for (int i = 0; i < 12; ++i)
      energies.push_back(Energy(primed.coder.Decode(primed.next, 0)));
    EXPECT_GT(energies[0], 0.1 * Energy(primed.lastGood));
    EXPECT_LT(energies.back(), 1e-6 * energies[0]);
  }
}

// Every 50th of 2000 pseudo-random frames is decoded as a loss, and no sample may be non-finite.
// Twenty good frames must then bring the fuzzed decoder within 0.5 of a fresh decoder.
TEST(ILbcCoderTest, RandomFramesNeverUpsetTheDecoder)
{
  for (const ModeCase & mode : kModes) {
    SCOPED_TRACE(mode.mode);
    Coder fuzzed(mode);
    unsigned seed = 2024;
    std::vector<unsigned char> frame(mode.bytes);
    for (int i = 0; i < 2000; ++i) {
      for (unsigned char & byte : frame) {
        seed = seed * 1103515245u + 12345u;
        // Each byte takes bits 23 to 30 of a linear congruential generator, so the run repeats
        // exactly.
        byte = static_cast<unsigned char>(seed >> 23);
      }
      // Clearing the last bit clears the empty-frame flag, on every even frame.
      if (i % 2 == 0)
        frame.back() &= 0xFE;   // most of them then pass as frames
      for (float value : fuzzed.Decode(frame, i % 50 == 49 ? 0 : 1))
        ASSERT_TRUE(std::isfinite(value)) << "frame " << i;
    }

    // Good frames bring it back to what a fresh decoder makes of them.
    Coder fresh(mode);
    const auto encoded = fresh.EncodeAll(VoicedSignal(mode.samples * 20));
    std::vector<float> recovered;
    std::vector<float> expected;
    // Both decoders see every good frame, but only the outputs of the last frame are compared.
    for (const auto & good : encoded) {
      recovered = fuzzed.Decode(good);
      expected = fresh.Decode(good);
    }
    for (int i = 0; i < mode.samples; ++i)
      ASSERT_NEAR(expected[i], recovered[i], 0.5f) << i;
  }
}

// Packs hand-picked 20 ms parameters and checks the exact bits, then round-trips random parameters
// through pack and unpack.
TEST(ILbcCoderTest, BitsGoClassByClassMostSignificantFirst)
{
  ILbcEncoderState state;
  ILbcInitEncoder(&state, 20);
  const ILbcModeInfo & info = state.info;
  unsigned char bytes[38];

  // Class 1 opens with the LSF indices (6, 7, 7 bits), the start block
  // (2) and the state's first/last flag; class 2 with the top bit of each
  // state sample, 48 bits into the frame.
  ilbc::FrameParameters parameters = {};
  parameters.lsf[0] = 0x2A;
  parameters.startBlock = 3;
  parameters.state[0] = 4;
  parameters.emptyFrame = 1;
  ilbc::PackFrame(info, parameters, bytes);
  // lsf[0] = 0x2A is 101010 in 6 bits, placed at the top of byte 0 with the next LSF's zero bits
  // after it: 10101000 = 0xA8.
  EXPECT_EQ(0xA8, bytes[0]);
  // The start block occupies bits 20 and 21 of the frame; 3 sets both, which in byte 2 (bits 16 to
  // 23) gives 0x0C.
  EXPECT_EQ(0x0C, bytes[2]);
  // state[0] = 4 is 100 in 3 bits; its top bit is bit 48, the high bit of byte 6.
  EXPECT_EQ(0x80, bytes[6]);
  EXPECT_EQ(0x01, bytes[37]);
  int set = 0;
  for (unsigned char byte : bytes)
    set += __builtin_popcount(byte);
  // 0x2A has 3 set bits, the start block 2, the state 1 and the flag 1, giving 7; any other set
  // bit would be a stray.
  EXPECT_EQ(7, set);

  // Every parameter comes back as it went in.
  unsigned seed = 99;
  // Draws a value of exactly the given width, so each field stays inside its bit budget and must
  // come back unchanged.
  auto next = [&seed](int bits) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) & ((1u << bits) - 1));
  };
  for (int round = 0; round < 20; ++round) {
    ilbc::FrameParameters in = {};
    for (int i = 0; i < 3; ++i)
      in.lsf[i] = next(i == 0 ? 6 : 7);
    in.startBlock = next(2);
    in.stateFirst = next(1);
    in.stateScale = next(6);
    for (int k = 0; k < info.stateLength; ++k)
      in.state[k] = next(3);
    for (int stage = 0; stage < 3; ++stage) {
      in.extra.index[stage] = next(7);
      // Gain widths shrink by stage: 5, 4 and then 3 bits.
      in.extra.gain[stage] = next(5 - stage);
      for (int b = 0; b < info.analysisSubframes; ++b) {
        // The first subblock's later stages have 7-bit indices; all others have 8.
        in.subblocks[b].index[stage] = next(b == 0 && stage > 0 ? 7 : 8);
        in.subblocks[b].gain[stage] = next(5 - stage);
      }
    }
    in.emptyFrame = next(1);
    ilbc::PackFrame(info, in, bytes);
    ilbc::FrameParameters out;
    ilbc::UnpackFrame(info, bytes, out);
    ASSERT_EQ(0, std::memcmp(&in, &out, sizeof(in))) << "round " << round;
  }
}

// Out-of-range values clamp to 32767 or -32768, fractions truncate toward zero, NaN gives 0 and
// infinity gives 32767.
TEST(ILbcCoderTest, DecodedFloatsBecomeSamplesLimitedAndTruncated)
{
  struct Case
  {
    float value;
    short sample;
  };
  const Case cases[] = {
    { 40000.0f, 32767 }, { 32767.9f, 32767 }, { -40000.0f, -32768 }, { -32768.5f, -32768 },
    { 1.9f, 1 }, { -1.9f, -1 }, { 0.0f, 0 }, { std::numeric_limits<float>::quiet_NaN(), 0 },
    { std::numeric_limits<float>::infinity(), 32767 },
  };
  for (const Case & c : cases)
    EXPECT_EQ(c.sample, ILbcSampleFromFloat(c.value)) << c.value;
}

TEST(ILbcCoderTest, TheSameSignalGivesTheSameBytesOnEveryRunAndMachine)
{
  // Digests recorded once; floats computed with SSE on both the 32-bit and
  // the 64-bit build. A deliberate change of the algorithm changes them.
  const unsigned long long expected[2][2] = {
    { 18443915769636690180ull, 1891706558026514173ull },
    { 2957045747534818447ull, 5390948028736660887ull },
  };
  // 2400 samples make 15 frames at 20 ms or 10 at 30 ms; both the encoded bytes and the decoded
  // samples are hashed.
  const std::vector<short> signal = VoicedSignal(2400);
  for (int m = 0; m < 2; ++m) {
    Coder coder(kModes[m]);
    unsigned long long bytesDigest = Digest(nullptr, 0);
    unsigned long long samplesDigest = Digest(nullptr, 0);
    for (const auto & frame : coder.EncodeAll(signal)) {
      bytesDigest = Digest(frame.data(), frame.size(), bytesDigest);
      const std::vector<short> samples = ToSamples(coder.Decode(frame));
      samplesDigest = Digest(samples.data(), samples.size() * sizeof(short), samplesDigest);
    }
    EXPECT_EQ(expected[m][0], bytesDigest) << kModes[m].mode << " ms bytes";
    EXPECT_EQ(expected[m][1], samplesDigest) << kModes[m].mode << " ms samples";
  }
}

} // namespace
