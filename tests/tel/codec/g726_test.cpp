/*
 * Checks the G.726 coder at its four rates against fixed codes, its own invariants and reference
 * files from spandsp, then the transcoders built on it. The Rates table drives nearly every test,
 * and each row's encode and decode functions share one G726State type. Every check starts from
 * FreshState, and encoder and decoder each keep their own state, so adaptation carries only within
 * one sequence of calls. The transcoder tests go through TelTranscoder::Create and check payload
 * sizes, bit packing, and the trace left when a conversion has no state.
 */
#include "tel/codec/g726codec.h"

#include "pbase/runtime/trace_capture.h"
#include "tel/StandardFormats.h"
#include "tel/codec/codec_files.h"
#include "tel/codec/g711codec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Takes a sample or code word, a coding and the adapting state, and returns the code word or
// decoded value; an unknown coding gives -1.
typedef int (*Coder)(int, int, G726State &);

// One row per rate; bits is the code word width and sets the packed frame size, 20 * bits bytes
// per 160 samples.
struct RateCase
{
  const char * name;   // as the reference files name it
  int bits;
  Coder encode;
  Coder decode;
  const TelMediaFormat & (*format)();
};

// Row order matters: tests index by r alongside parallel arrays, with r == 0 being 16 kbit/s and r
// == 2 being 32 kbit/s.
const RateCase Rates[] = {
  { "16", 2, G726_16_Encode, G726_16_Decode, GetTelG726_16k },
  { "24", 3, G726_24_Encode, G726_24_Decode, GetTelG726_24k },
  { "32", 4, G726_32_Encode, G726_32_Decode, GetTelG726_32k },
  { "40", 5, G726_40_Encode, G726_40_Decode, GetTelG726_40k },
};

// G726InitState fills the state in place, and the state is returned by value, so no adaptation
// leaks between tests.
G726State FreshState()
{
  G726State state;
  G726InitState(state);
  return state;
}

// 24, 32 and 40 kbit/s have a zero level; 16 kbit/s has none, so silence
// alternates between its two smallest levels, 0 and 3.
TEST(G726Test, FreshCoderTurnsZerosIntoTheZeroCodes)
{
  // The first entry is never read, because the 16 kbit/s case takes its own branch below.
  const int zeroCodes[] = { 0, 7, 15, 31 };
  for (int r = 0; r < 4; ++r) {
    G726State encoder = FreshState();
    G726State decoder = FreshState();
    for (int i = 0; i < 200; ++i) {
      // The decoder gets exactly the encoder's codes, so both states adapt in step.
      const int code = Rates[r].encode(0, G726_Linear, encoder);
      const int decoded = Rates[r].decode(code, G726_Linear, decoder);
      if (r == 0) {
        ASSERT_TRUE(code == 0 || code == 3) << "sample " << i << " code " << code;
        ASSERT_LE(std::abs(decoded), 64) << "sample " << i;
        continue;
      }
      ASSERT_EQ(zeroCodes[r], code) << Rates[r].name << " sample " << i;
      ASSERT_EQ(0, decoded) << Rates[r].name << " sample " << i;
    }
    if (r != 0) {
      // 544 is also the fresh value (see the unknown-coding test), so 200 zeros leave yu where it
      // started.
      EXPECT_EQ(544, encoder.yu) << Rates[r].name;
    }
  }
}

// The standard's worked example on 14-bit samples, given here as 16-bit ones.
TEST(G726Test, WorkedExampleGivesTheStandardCodesAndState)
{
  // Each sample is multiplied by 4 below to move from 14 to 16 bits, e.g. 1000 becomes 4000.
  const int samples[8] = { 0, 1000, 2000, 3000, 2000, 0, -2000, -4000 };
  const int expected[4][8] = {
    { 0, 1, 1, 1, 1, 3, 2, 2 },
    { 7, 3, 3, 3, 3, 7, 4, 4 },
    { 15, 7, 7, 7, 7, 15, 8, 8 },
    { 31, 15, 15, 15, 15, 28, 16, 16 },
  };
  for (int r = 0; r < 4; ++r) {
    G726State state = FreshState();
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(expected[r][i], Rates[r].encode(samples[i] * 4, G726_Linear, state)) << Rates[r].name << " " << i;
    // Only the 32 kbit/s row has its state after the eight samples checked.
    if (r != 2)
      continue;
    EXPECT_EQ(2891, state.yu);
    EXPECT_EQ(45321, state.yl);
    EXPECT_EQ(204, state.ap);
    EXPECT_EQ(950, state.a[0]);
    EXPECT_EQ(315, state.a[1]);
    const int b[6] = { 510, 255, -1, -2, 251, 506 };
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(b[i], state.b[i]) << i;
  }
}

TEST(G726Test, UnknownCodingAnswersMinusOneAndLeavesTheState)
{
  for (const RateCase & rate : Rates) {
    // None of these is among the codings the coder knows, so each call must be refused.
    for (int coding : { 0, 4, -1 }) {
      G726State state = FreshState();
      EXPECT_EQ(-1, rate.encode(1000, coding, state)) << rate.name;
      EXPECT_EQ(-1, rate.decode(3, coding, state)) << rate.name;
      EXPECT_EQ(544, state.yu);
      // yu and sr[0] still hold their fresh values, showing that the refused calls changed
      // nothing.
      EXPECT_EQ(32, state.sr[0]);
    }
  }
}

TEST(G726Test, BuildingBlocksFollowTheStandard)
{
  const short levels[3] = { 8, 218, 331 };
  // The result is the index of the first level greater than the value, or the count when none is:
  // 7 gives 0, 8 gives 1 and 5000 gives 3.
  EXPECT_EQ(0, G726Search(7, levels, 3));
  EXPECT_EQ(1, G726Search(8, levels, 3));
  EXPECT_EQ(3, G726Search(5000, levels, 3));

  // The coefficient's quarter is its magnitude: -32768 has none, so the
  // product is the rounding term alone.
  EXPECT_EQ(0, G726FloatMultiply(0, 32));
  EXPECT_EQ(-8, G726FloatMultiply(-32768, (15 << 6) | 63));
  // Lowering the second argument by 0x400 negates the product, so that part of the argument
  // carries the sign.
  EXPECT_EQ(G726FloatMultiply(8192, 0x2A0), -G726FloatMultiply(8192, 0x2A0 - 0x400));

  // A log output of minus infinity is a zero magnitude, the sign kept.
  EXPECT_EQ(0, G726Reconstruct(0, -2048, 544));
  EXPECT_EQ(-0x8000, G726Reconstruct(1, -2048, 544));
  // Code 8 differs from code 0 only in the sign bit, and the result is 0x8000 lower.
  EXPECT_EQ(G726Reconstruct(0, 425, 5120) - 0x8000, G726Reconstruct(8, 425, 5120));

  // A difference of zero falls below every decision level: the positive zero.
  EXPECT_EQ(7, G726Quantize(0, 544, levels, 3));
  // A large negative difference falls below the levels on the negative side and gives 4.
  EXPECT_EQ(4, G726Quantize(-1000, 544, levels, 3));  // the largest negative level
}

TEST(G726Test, SixteenKbitCodesTheSignOfTheDifference)
{
  const std::vector<short> speech = CorpusSamples("speech");
  ASSERT_FALSE(speech.empty()) << "the fixture tel_codec_reference makes the corpus";
  G726State state = FreshState();
  for (size_t i = 0; i < speech.size(); ++i) {
    // The estimate is computed before the encode call, because encoding adapts the state that the
    // predictors read.
    const int se = static_cast<short>(G726PredictorZero(state) + G726PredictorPole(state)) >> 1;
    // The sample is shifted to 14 bits to match the estimate; codes 2 and 3 mean a negative
    // difference.
    const int difference = (speech[i] >> 2) - se;
    const int code = G726_16_Encode(speech[i], G726_Linear, state);
    ASSERT_EQ(difference < 0, code >= 2) << "sample " << i << " difference " << difference << " code " << code;
  }
}

TEST(G726Test, ThirtyTwoKbitOutputStaysWithinSixteenBits)
{
  G726State state = FreshState();
  for (int i = 0; i < 4000; ++i) {
    // Twenty 7s and then twenty 8s, repeated, drive the predictor hard enough that an unclamped
    // output would leave 16 bits.
    const int sample = G726_32_Decode(i % 40 < 20 ? 7 : 8, G726_Linear, state);
    ASSERT_GE(sample, -32768) << i;
    ASSERT_LE(sample, 32767) << i;
  }
}

// ------------------------------------------------------------ spandsp

struct Coding
{
  const char * name;
  int coding;
};

// The values the encoder is given for a corpus signal in a coding.
std::vector<int> CodingInput(const std::string & signal, const Coding & coding)
{
  std::vector<int> input;
  // Linear input is the corpus samples; the u-law and A-law inputs are the coded bytes read from
  // their reference files.
  if (coding.coding == G726_Linear) {
    for (short sample : CorpusSamples(signal))
      input.push_back(sample);
  }
  else {
    for (BYTE code : ReadValues<BYTE>(ReferencePath("corpus-" + signal + "." + coding.name)))
      input.push_back(code);
  }
  return input;
}

// Every code word and every decoded value equals spandsp's, at every rate,
// in the three codings. Where spandsp wraps the 32 kbit/s linear output,
// ours saturates: the output is 16 bits, never the opposite sign.
TEST(G726SpandspTest, EveryCodeAndDecodedValueMatches)
{
  const Coding codings[] = { { "linear", G726_Linear }, { "ulaw", G726_uLaw }, { "alaw", G726_ALaw } };
  int saturated = 0;
  for (const Coding & coding : codings) {
    for (const char * signal : CorpusNames) {
      const std::vector<int> input = CodingInput(signal, coding);
      ASSERT_FALSE(input.empty()) << signal << " " << coding.name << ": the fixture tel_codec_reference makes it";
      for (const RateCase & rate : Rates) {
        SCOPED_TRACE(std::string(signal) + " at " + rate.name + " kbit/s, " + coding.name);
        const std::string base = std::string("g726-") + rate.name + "-" + coding.name + "-" + signal;
        const std::vector<BYTE> codes = ReadValues<BYTE>(ReferencePath(base + ".codes"));
        std::vector<int> decoded;
        if (coding.coding == G726_Linear) {
          for (short sample : ReadValues<short>(ReferencePath(base + ".decoded")))
            decoded.push_back(sample);
        }
        else {
          for (BYTE code : ReadValues<BYTE>(ReferencePath(base + ".decoded")))
            decoded.push_back(code);
        }
        // The reference code and decoded files must cover every input value one for one, or the
        // loop would read past them.
        ASSERT_EQ(input.size(), codes.size());
        ASSERT_EQ(input.size(), decoded.size());

        G726State encoder = FreshState();
        G726State decoder = FreshState();
        for (size_t i = 0; i < input.size(); ++i) {
          ASSERT_EQ(codes[i], rate.encode(input[i], coding.coding, encoder)) << "code " << i;
          const int value = rate.decode(codes[i], coding.coding, decoder);
          // A mismatch is tolerated only at 32 kbit/s linear, and only as a saturated value whose
          // sign is opposite to spandsp's wrapped one.
          if (coding.coding == G726_Linear && rate.bits == 4 && value != decoded[i]) {
            ASSERT_TRUE(value == 32767 || value == -32768) << "sample " << i << ": " << value << " for " << decoded[i];
            ASSERT_NE(value < 0, decoded[i] < 0) << "sample " << i;
            ++saturated;
            continue;
          }
          // Linear reference values are 16-bit, so our value is narrowed the same way before
          // comparing.
          ASSERT_EQ(decoded[i], coding.coding == G726_Linear ? static_cast<short>(value) : value) << "sample " << i;
        }
      }
    }
  }
  // The full-scale square waves overshoot: there the difference shows.
  EXPECT_GT(saturated, 0);
}

// ------------------------------------------------------------ transcoders

// 160 samples are 40, 60, 80 and 100 bytes of code words.
TEST(G726TranscoderTest, EachDirectionIsMadeByTheFactoryAndConvertsWholePayloads)
{
  // Code words of 2 to 5 bits over 160 samples: for example 160 * 2 / 8 = 40 bytes.
  const PINDEX codedBytes[] = { 40, 60, 80, 100 };
  for (int r = 0; r < 4; ++r) {
    for (bool encoder : { false, true }) {
      const TelMediaFormat & coded = Rates[r].format();
      SCOPED_TRACE(std::string(coded) + (encoder ? " encoder" : " decoder"));
      TraceCapture trace(3);
      std::unique_ptr<TelTranscoder> codec(encoder ? TelTranscoder::Create(GetTelPCM16(), coded)
                                                   : TelTranscoder::Create(coded, GetTelPCM16()));
      ASSERT_NE(nullptr, codec);
      EXPECT_NE(std::string::npos, trace.Text().find("Codec\tG.726 transcoder created"));
      // A streamed transcoder counts code words of 2 to 5 bits as bytes.
      EXPECT_EQ(encoder ? 320 : 160, codec->GetOptimalDataFrameSize(true));
      EXPECT_EQ(encoder ? 160 : 320, codec->GetOptimalDataFrameSize(false));

      // A zero-filled payload of one frame: 320 bytes of PCM for the encoder, or the rate's code
      // bytes for the decoder.
      RTP_DataFrame input(encoder ? 320 : codedBytes[r]);
      input.SetPayloadType(encoder ? GetTelPCM16().GetPayloadType() : coded.GetPayloadType());
      RTP_DataFrameList output;
      ASSERT_TRUE(codec->ConvertFrames(input, output));
      // One input frame yields one output frame of the other side's size.
      EXPECT_EQ(encoder ? codedBytes[r] : 320, output[0].GetPayloadSize());
    }
  }
}

// The transcoders' payloads are spandsp's, packed lowest bits first (RFC
// 3551), and decode to spandsp's samples, frame after frame of one call.
TEST(G726TranscoderTest, PayloadsMatchSpandspPackedLowBitsFirst)
{
  const std::vector<short> speech = CorpusSamples("speech");
  ASSERT_FALSE(speech.empty()) << "the fixture tel_codec_reference makes the corpus";
  const size_t frames = speech.size() / 160;
  for (const RateCase & rate : Rates) {
    SCOPED_TRACE(rate.name);
    const std::string base = std::string("g726-") + rate.name + "-linear-speech";
    const std::vector<BYTE> packed = ReadValues<BYTE>(ReferencePath(base + ".packed"));
    const std::vector<short> decoded = ReadValues<short>(ReferencePath(base + ".decoded"));
    // For example, 5-bit codes take 20 * 5 = 100 bytes per 160 samples.
    const size_t frameBytes = 20 * rate.bits;
    ASSERT_GE(packed.size(), frames * frameBytes);

    // Both transcoders live across all frames, so their state carries over as in one call,
    // matching the reference made over the whole stream.
    std::unique_ptr<TelTranscoder> encoder(TelTranscoder::Create(GetTelPCM16(), rate.format()));
    std::unique_ptr<TelTranscoder> decoder(TelTranscoder::Create(rate.format(), GetTelPCM16()));
    for (size_t f = 0; f < frames; ++f) {
      RTP_DataFrame linear = PayloadFrame(reinterpret_cast<const BYTE *>(&speech[f * 160]), 320,
                                          GetTelPCM16().GetPayloadType());
      RTP_DataFrame coded(0);
      ASSERT_TRUE(encoder->Convert(linear, coded));
      // Matching here shows the packing order as well as the code values, since each frame
      // compares whole bytes.
      ASSERT_EQ(Payload(coded), std::vector<BYTE>(packed.begin() + f * frameBytes, packed.begin() + (f + 1) * frameBytes))
          << "frame " << f;
      RTP_DataFrame back(0);
      ASSERT_TRUE(decoder->Convert(coded, back));
      ASSERT_EQ(320, back.GetPayloadSize());
      const short * samples = reinterpret_cast<const short *>(back.GetPayloadPtr());
      for (size_t i = 0; i < 160; ++i)
        ASSERT_EQ(decoded[f * 160 + i], samples[i]) << "frame " << f << " sample " << i;
    }
  }
}

// A transcoder whose state could not be had.
class StatelessEncoder : public Tel_PCM_G726_32
{
  public:
    // Drops the state the base constructor made and leaves m_state null, so that every Convert
    // meets the missing-state path.
    StatelessEncoder()
    {
      delete m_state;
      m_state = nullptr;
    }
};

TEST(G726TranscoderTest, WithoutAStateConversionsFailWithATrace)
{
  StatelessEncoder encoder;
  TraceCapture trace(1);
  RTP_DataFrame input(320);
  RTP_DataFrame output(0);
  // Fails at once on the missing state, whatever the 320-byte input holds.
  EXPECT_FALSE(encoder.Convert(input, output));
  // The captured trace at level 1 must name the missing state.
  EXPECT_NE(std::string::npos, trace.Text().find("G.726 transcoder has no state")) << trace.Text();
}

} // namespace
