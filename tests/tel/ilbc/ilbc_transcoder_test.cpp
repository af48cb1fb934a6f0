/*
 * Tests the iLBC transcoders that the TelTranscoder factory builds between 16-bit PCM and the two
 * iLBC formats, using the codecs registered in the suite setup. Helpers create an encoder or a
 * decoder for a mode and push one payload through ConvertFrames in an RTP_DataFrame.
 * ConvertInPieces splits a payload into packets so a test can compare one large conversion with
 * many small ones. Tests cover factory creation and frame sizes, multi-frame and short payloads,
 * refused modes, and speech quality and repeatability.
 */
#include "signals.h"

#include "pbase/runtime/trace_capture.h"
#include "tel/StandardFormats.h"
#include "tel/codec/ilbccodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

typedef std::vector<BYTE> Bytes;

// The formats and frame sizes of one mode.
struct Mode
{
  // A getter function rather than a format, because the standard formats are reached through
  // functions returning references.
  const TelMediaFormat & (*format)();
  int milliseconds;
  // frameBytes is the size of one encoded frame; a PCM frame is 2 × frameSamples bytes.
  PINDEX frameBytes;
  PINDEX frameSamples;
};

const Mode kModes[] = {
  { GetTeliLBC15k2, 20, 38, 160 },
  { GetTeliLBC13k3, 30, 50, 240 },
};

std::unique_ptr<TelTranscoder> Encoder(const Mode & mode)
{
  // The caller owns the created transcoder, and the unique_ptr deletes it.
  return std::unique_ptr<TelTranscoder>(TelTranscoder::Create(GetTelPCM16(), mode.format()));
}

std::unique_ptr<TelTranscoder> Decoder(const Mode & mode)
{
  return std::unique_ptr<TelTranscoder>(TelTranscoder::Create(mode.format(), GetTelPCM16()));
}

// One payload through the transcoder; empty when the conversion failed.
Bytes Convert(TelTranscoder & transcoder, const Bytes & payload)
{
  RTP_DataFrame input(static_cast<PINDEX>(payload.size()));
  std::memcpy(input.GetPayloadPtr(), payload.data(), payload.size());
  // The input frame carries the payload type of the transcoder's own input format.
  input.SetPayloadType(transcoder.GetInputFormat().GetPayloadType());
  RTP_DataFrameList output;
  // A failed conversion yields empty Bytes, which callers check for with empty().
  if (!transcoder.ConvertFrames(input, output))
    return Bytes();
  // Only the first output frame is read.
  const BYTE * converted = output[0].GetPayloadPtr();
  return Bytes(converted, converted + output[0].GetPayloadSize());
}

// The payload cut into pieces of the given size, each converted on its own.
Bytes ConvertInPieces(TelTranscoder & transcoder, const Bytes & payload, size_t piece)
{
  Bytes result;
  // The last piece may be shorter: 420 bytes in pieces of 320 become 320 bytes and then 100.
  for (size_t start = 0; start < payload.size(); start += piece) {
    const Bytes part(payload.begin() + start, payload.begin() + std::min(payload.size(), start + piece));
    const Bytes converted = Convert(transcoder, part);
    result.insert(result.end(), converted.begin(), converted.end());
  }
  return result;
}

Bytes AsBytes(const std::vector<short> & samples)
{
  // Samples are reinterpreted in host byte order, two bytes each.
  const BYTE * bytes = reinterpret_cast<const BYTE *>(samples.data());
  return Bytes(bytes, bytes + samples.size() * sizeof(short));
}

std::vector<short> AsSamples(const Bytes & bytes)
{
  // An odd trailing byte is dropped.
  std::vector<short> samples(bytes.size() / sizeof(short));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(short));
  return samples;
}

// For each direction, the factory must return a transcoder, trace its creation at level 3, and
// report input (true) and output (false) frame sizes. For example, the 30 ms decoder takes 50
// bytes and gives 240 × 2 = 480.
TEST(ILbcTranscoderTest, EachDirectionIsMadeByTheFactoryWithItsFrameSizes)
{
  struct Case
  {
    const TelMediaFormat & (*input)();
    const TelMediaFormat & (*output)();
    const char * trace;
    PINDEX inputSize;
    PINDEX outputSize;
  };
  const Case cases[] = {
    { GetTeliLBC13k3, GetTelPCM16, "Codec\tiLBC decoder created", 50, 480 },
    { GetTeliLBC15k2, GetTelPCM16, "Codec\tiLBC decoder created", 38, 320 },
    { GetTelPCM16, GetTeliLBC13k3, "Codec\tiLBC encoder created", 480, 50 },
    { GetTelPCM16, GetTeliLBC15k2, "Codec\tiLBC encoder created", 320, 38 },
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(std::string(static_cast<const char *>(c.input())) + " to " + static_cast<const char *>(c.output()));
    TraceCapture trace(3);
    std::unique_ptr<TelTranscoder> codec(TelTranscoder::Create(c.input(), c.output()));
    ASSERT_NE(nullptr, codec);
    EXPECT_NE(std::string::npos, trace.Text().find(c.trace));
    EXPECT_EQ(c.inputSize, codec->GetOptimalDataFrameSize(true));
    EXPECT_EQ(c.outputSize, codec->GetOptimalDataFrameSize(false));
  }
}

TEST(ILbcTranscoderTest, PayloadsOfSeveralFramesConvertFrameByFrame)
{
  for (const Mode & mode : kModes) {
    SCOPED_TRACE(mode.milliseconds);
    // Two frames of signal, so 4 × frameSamples bytes of PCM in one payload.
    const Bytes pcm = AsBytes(VoicedSignal(2 * mode.frameSamples));

    const Bytes coded = Convert(*Encoder(mode), pcm);
    ASSERT_EQ(size_t(2 * mode.frameBytes), coded.size());   // 76 or 100 bytes
    // A fresh encoder per path keeps the states alike; one frame per packet must give the same
    // bytes as both frames in one packet.
    EXPECT_EQ(coded, ConvertInPieces(*Encoder(mode), pcm, 2 * mode.frameSamples));

    const Bytes decoded = Convert(*Decoder(mode), coded);
    ASSERT_EQ(size_t(4 * mode.frameSamples), decoded.size());   // 640 or 960 bytes
    EXPECT_EQ(decoded, ConvertInPieces(*Decoder(mode), coded, mode.frameBytes));
  }
}

TEST(ILbcTranscoderTest, AShortFinalPieceIsConvertedAsAFramePaddedWithZeros)
{
  for (const Mode & mode : kModes) {
    SCOPED_TRACE(mode.milliseconds);
    const PINDEX samplesBytes = 2 * mode.frameSamples;
    Bytes pcm = AsBytes(VoicedSignal(2 * mode.frameSamples));
    // Keeps one frame plus 100 bytes (420 at 20 ms); the copy is zero-filled to two full frames
    // (640) to show the partial frame is padded with zeros.
    pcm.resize(samplesBytes + 100);
    Bytes padded = pcm;
    padded.resize(2 * samplesBytes);
    const Bytes coded = Convert(*Encoder(mode), pcm);
    ASSERT_EQ(size_t(2 * mode.frameBytes), coded.size());
    EXPECT_EQ(Convert(*Encoder(mode), padded), coded);

    // One coded frame plus 10 bytes (48 at 20 ms), compared with the same bytes zero-filled to two
    // frames (76).
    Bytes shortCoded(coded.begin(), coded.begin() + mode.frameBytes + 10);
    Bytes paddedCoded = shortCoded;
    paddedCoded.resize(2 * mode.frameBytes);
    const Bytes decoded = Convert(*Decoder(mode), shortCoded);
    ASSERT_EQ(size_t(2 * samplesBytes), decoded.size());
    EXPECT_EQ(Convert(*Decoder(mode), paddedCoded), decoded);
  }
}

// Built directly with mode 25 or 0, each transcoder still reports frame sizes, but every
// conversion fails and leaves the traces checked below.
TEST(ILbcTranscoderTest, AModeOtherThan20Or30FailsEveryConversionWithATrace)
{
  TraceCapture trace(4);
  Tel_iLBC_Decoder decoder(GetTeliLBC15k2(), 25);
  EXPECT_EQ(38, decoder.GetOptimalDataFrameSize(true));
  EXPECT_EQ(320, decoder.GetOptimalDataFrameSize(false));
  EXPECT_TRUE(Convert(decoder, Bytes(38)).empty());
  EXPECT_NE(std::string::npos, trace.Text().find("iLBC decoder does not support mode 25"));
  EXPECT_NE(std::string::npos, trace.Text().find("iLBC decoder without a state, frame not converted"));

  Tel_iLBC_Encoder encoder(GetTeliLBC13k3(), 0);
  EXPECT_EQ(320, encoder.GetOptimalDataFrameSize(true));
  EXPECT_TRUE(Convert(encoder, Bytes(320)).empty());
  EXPECT_NE(std::string::npos, trace.Text().find("iLBC encoder does not support mode 0"));
}

// ------------------------------------------------------------ speech

// The speech through encoder and decoder, a frame per packet.
struct RoundTrip
{
  // Speech encoded one PCM frame per packet, then decoded one coded frame per packet; both results
  // are kept.
  explicit RoundTrip(const Mode & mode)
  {
    const Bytes pcm = AsBytes(Speech());
    coded = ConvertInPieces(*Encoder(mode), pcm, 2 * mode.frameSamples);
    decoded = AsSamples(ConvertInPieces(*Decoder(mode), coded, mode.frameBytes));
  }

  Bytes coded;
  std::vector<short> decoded;
};

TEST(ILbcSpeechTest, SpeechKeepsItsSegmentalSnr)
{
  // Against the speech through the coder's own high-pass filters, after
  // the enhancer's delay. Measured once: 20 ms 11.76 dB, 30 ms 11.66 dB.
  const double thresholds[] = { 11.0, 11.0 };
  ASSERT_GT(Speech().size(), 16000u);
  const std::vector<short> reference = ThroughCoderHighPass(Speech());
  for (int m = 0; m < 2; ++m) {
    const RoundTrip trip(kModes[m]);
    // Frame count rounded up, because the final partial piece is padded to a whole frame.
    const size_t frames = (Speech().size() + kModes[m].frameSamples - 1) / kModes[m].frameSamples;
    ASSERT_EQ(frames * kModes[m].frameSamples, trip.decoded.size());   // the last one padded
    // The same 40 and 80 sample delays as the enhanced decoding in the coder tests.
    const int delay = kModes[m].milliseconds == 20 ? 40 : 80;
    EXPECT_GT(SegmentalSnr(reference, trip.decoded, delay), thresholds[m]) << kModes[m].milliseconds << " ms";
  }
}

TEST(ILbcSpeechTest, TheSameSpeechGivesTheSameBytesEveryTime)
{
  for (const Mode & mode : kModes) {
    SCOPED_TRACE(mode.milliseconds);
    // Two independent round trips must agree byte for byte, in both coded and decoded form.
    const RoundTrip first(mode);
    const RoundTrip second(mode);
    EXPECT_EQ(first.coded, second.coded);
    EXPECT_EQ(first.decoded, second.decoded);
  }
}

} // namespace
