/*
 * Tests the transcoder base classes with two codecs of the file's own. NumberingCodec drives the
 * framed path: it marks each output frame with its call number and records the input length it was
 * offered. RecordingCodec drives the streamed path: it logs each unpacked sample or code word and
 * passes it through unchanged. PayloadFrame and Payload move bytes into and out of RTP data
 * frames. Later tests cover ConvertFrames (payload type checks, header copying and the payload
 * map), the factory's Create, output-format updates and the static searches that pick formats
 * joined by zero, one or two transcoders.
 */
#include "tel/codec/Transcoder.h"

#include "tel/StandardFormats.h"
#include "tel/media/format_lists.h"
#include "pbase/runtime/trace_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// ------------------------------------------------------------ test codecs

// A framed codec of the tests' own: each output frame is filled with the
// number of its input frame. A frame whose first byte is 0xF1 or 0xF4 says it
// is only 1 or 4 bytes long (as untransmitted frames and silence descriptions
// do); the frame numbered failAt fails.
class NumberingCodec : public TelFramedTranscoder
{
  public:
    // The GSM and PCM-16 formats only satisfy the base constructor; inputBytes and outputBytes set
    // the frame sizes the base class steps through.
    NumberingCodec(PINDEX inputBytes, PINDEX outputBytes, int failAt = -1)
      : TelFramedTranscoder(GetTelGSM0610(), GetTelPCM16(), inputBytes, outputBytes), m_failAt(failAt)
    { }

    // consumed arrives as the byte count the base offers, a whole input frame or fewer at the end,
    // and is recorded before any change. Shrinking it to 1 or 4 makes the base advance by that
    // much. created is left as offered, and that many output bytes are filled with the call number
    // plus one.
    bool ConvertFrame(const BYTE * input, PINDEX & consumed, BYTE * output, PINDEX & created) override
    {
      // The call number is the count of earlier calls, so a failing call is still recorded.
      const int frame = static_cast<int>(m_consumed.size());
      m_consumed.push_back(consumed);
      if (frame == m_failAt)
        return false;
      if (input[0] == 0xF1 || input[0] == 0xF4)
        consumed = input[0] & 0x0F;
      std::memset(output, frame + 1, created);
      return true;
    }

    std::vector<PINDEX> m_consumed;

  private:
    int m_failAt;
};

// A streamed codec of the tests' own: records what it is given and passes
// it on unchanged.
class RecordingCodec : public TelStreamedTranscoder
{
  public:
    RecordingCodec(const TelMediaFormat & input, const TelMediaFormat & output, unsigned inputBits, unsigned outputBits)
      : TelStreamedTranscoder(input, output, inputBits, outputBits, 160)
    { }

    // Called once per unpacked input sample or code word; returning it unchanged means the output
    // is the input repacked at the output width.
    int ConvertOne(int sample) override
    {
      m_samples.push_back(sample);
      return sample;
    }

    std::vector<int> m_samples;
};

// Builds a data frame holding a copy of payload; the copy is skipped for an empty vector, which
// has nothing to copy.
RTP_DataFrame PayloadFrame(const std::vector<BYTE> & payload, int payloadType = 3)
{
  RTP_DataFrame frame(static_cast<PINDEX>(payload.size()));
  frame.SetPayloadType(payloadType);
  if (!payload.empty())
    std::memcpy(frame.GetPayloadPtr(), payload.data(), payload.size());
  return frame;
}

std::vector<BYTE> Payload(const RTP_DataFrame & frame)
{
  const BYTE * bytes = frame.GetPayloadPtr();
  return std::vector<BYTE>(bytes, bytes + frame.GetPayloadSize());
}

// ------------------------------------------------------------ framed

TEST(FramedTranscoderTest, AFinalPartialFrameIsPassedWithItsShorterLength)
{
  // 70 bytes split as 33 + 33 + 4. The last call is offered only 4 bytes yet still fills a
  // 320-byte output frame, so three frames give 960.
  NumberingCodec codec(33, 320);
  RTP_DataFrame output(0);
  ASSERT_TRUE(codec.Convert(PayloadFrame(std::vector<BYTE>(70, 0)), output));
  EXPECT_EQ((std::vector<PINDEX>{ 33, 33, 4 }), codec.m_consumed);
  ASSERT_EQ(960, output.GetPayloadSize());
  EXPECT_EQ(1, output.GetPayloadPtr()[0]);
  EXPECT_EQ(2, output.GetPayloadPtr()[320]);
  EXPECT_EQ(3, output.GetPayloadPtr()[959]);
  // true gives the input frame size and false the output frame size.
  EXPECT_EQ(33, codec.GetOptimalDataFrameSize(true));
  EXPECT_EQ(320, codec.GetOptimalDataFrameSize(false));
}

TEST(FramedTranscoderTest, ShortFramesGetRoomForEveryOutputFrame)
{
  // Ten one-byte frames need ten output frames, far beyond the first sizing.
  NumberingCodec codec(24, 480);
  // Ten 0xF1 frames consume one byte each, giving ten output frames of 480 bytes, or 4800, so the
  // output array must keep growing.
  RTP_DataFrame output(0);
  ASSERT_TRUE(codec.Convert(PayloadFrame(std::vector<BYTE>(10, 0xF1)), output));
  EXPECT_EQ(10u, codec.m_consumed.size());
  ASSERT_EQ(4800, output.GetPayloadSize());
  EXPECT_LE(12 + 4800, output.GetSize());
  for (int frame = 0; frame < 10; ++frame)
    EXPECT_EQ(frame + 1, output.GetPayloadPtr()[frame * 480 + 479]) << frame;

  // Whole frames already beyond 2048 output bytes, then a partial one.
  NumberingCodec partial(33, 320);
  // Seven whole frames plus 4 bytes make eight calls, and 8 * 320 = 2560 output bytes.
  ASSERT_TRUE(partial.Convert(PayloadFrame(std::vector<BYTE>(7 * 33 + 4, 0)), output));
  EXPECT_EQ(8u, partial.m_consumed.size());
  EXPECT_EQ(8 * 320, output.GetPayloadSize());
  EXPECT_EQ(8, output.GetPayloadPtr()[8 * 320 - 1]);

  // Silence descriptions between speech frames.
  NumberingCodec mixed(24, 480);
  // The middle frame starts with 0xF4, so the base offers 24 bytes there but advances only 4; the
  // third frame then starts at 28 and is offered the last 24.
  std::vector<BYTE> input(24 + 4 + 24, 0);
  input[24] = 0xF4;
  ASSERT_TRUE(mixed.Convert(PayloadFrame(input), output));
  EXPECT_EQ((std::vector<PINDEX>{ 24, 24, 24 }), mixed.m_consumed);
  EXPECT_EQ(3 * 480, output.GetPayloadSize());
}

TEST(FramedTranscoderTest, AFailingFrameFailsTheConversion)
{
  // Call 1 fails, so the conversion stops after two of the three frames.
  NumberingCodec codec(10, 20, 1);
  RTP_DataFrame output(0);
  EXPECT_FALSE(codec.Convert(PayloadFrame(std::vector<BYTE>(30, 0)), output));
  EXPECT_EQ(2u, codec.m_consumed.size());
}

TEST(FramedTranscoderTest, AnEmptyPayloadGivesOneSilentFrame)
{
  NumberingCodec codec(33, 320);
  RTP_DataFrame output(0);
  // The 400 bytes of 0x77 show that an empty input replaces the output with exactly one frame of
  // zeros, without any ConvertFrame call.
  output.SetPayloadSize(400);
  std::memset(output.GetPayloadPtr(), 0x77, 400);
  ASSERT_TRUE(codec.Convert(PayloadFrame({}), output));
  EXPECT_EQ(320, output.GetPayloadSize());
  EXPECT_EQ(std::vector<BYTE>(320, 0), Payload(output));
  EXPECT_TRUE(codec.m_consumed.empty());
}

TEST(FramedTranscoderTest, TheBaseFrameConversionRefuses)
{
  // The base class's own frame conversion returns false.
  TelFramedTranscoder codec(GetTelGSM0610(), GetTelPCM16(), 33, 320);
  RTP_DataFrame output(0);
  EXPECT_FALSE(codec.Convert(PayloadFrame(std::vector<BYTE>(33, 0)), output));
}

// ------------------------------------------------------------ streamed

TEST(StreamedTranscoderTest, NarrowCodeWordsPackLowBitsFirst)
{
  struct Case
  {
    unsigned bits;
    std::vector<int> codes;
    std::vector<BYTE> packed;
  };
  // Words are packed from the least significant bit of each byte. With 2 bits, 1, 2, 3, 0 give 1 |
  // 2<<2 | 3<<4 | 0<<6 = 0x39. With 3 bits, 1, 2, 3 give 1 | 2<<3 | 3<<6 = 0xD1, and the third
  // word's top bit spills into the next byte.
  const Case cases[] = {
    { 2, { 1, 2, 3, 0, 3 }, { 0x39 } },              // the fifth word is a partial byte: left out
    { 3, { 1, 2, 3, 4, 5, 6, 7, 0 }, { 0xD1, 0x58, 0x1F } },
    { 4, { 1, 2, 15, 0 }, { 0x21, 0x0F } },
    { 5, { 1, 2, 31, 0, 17, 5, 9, 30 }, { 0x41, 0x7C, 0x10, 0x4B, 0xF2 } },
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(c.bits);
    RecordingCodec encoder(GetTelPCM16(), GetTelG726_32k(), 16, c.bits);
    std::vector<BYTE> samples(c.codes.size() * 2);
    // Each code is written as a 16-bit host-order sample, the width the encoder unpacks.
    std::memcpy(samples.data(), std::vector<short>(c.codes.begin(), c.codes.end()).data(), samples.size());
    RTP_DataFrame packed(0);
    ASSERT_TRUE(encoder.Convert(PayloadFrame(samples), packed));
    EXPECT_EQ(c.packed, Payload(packed));

    RecordingCodec decoder(GetTelG726_32k(), GetTelPCM16(), c.bits, 16);
    RTP_DataFrame unpacked(0);
    ASSERT_TRUE(decoder.Convert(packed, unpacked));
    // Only whole bytes are written, so the decoder gets back packed.size() * 8 / bits words; for 2
    // bits that is 4 of the five codes.
    const std::vector<int> whole(c.codes.begin(), c.codes.begin() + c.packed.size() * 8 / c.bits);
    EXPECT_EQ(whole, decoder.m_samples);
  }
}

TEST(StreamedTranscoderTest, AFrameOf160ThreeBitWordsTakes60BytesAndComesBackInOrder)
{
  // (i * 5) % 8 cycles through all eight 3-bit values, and 160 words * 3 bits = 480 bits, exactly
  // 60 bytes.
  std::vector<short> samples(160);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<short>((i * 5) % 8);
  std::vector<BYTE> bytes(320);
  std::memcpy(bytes.data(), samples.data(), bytes.size());

  RecordingCodec encoder(GetTelPCM16(), GetTelG726_24k(), 16, 3);
  RTP_DataFrame packed(0);
  ASSERT_TRUE(encoder.Convert(PayloadFrame(bytes), packed));
  EXPECT_EQ(60, packed.GetPayloadSize());
  EXPECT_EQ(std::vector<int>(samples.begin(), samples.end()), encoder.m_samples);

  RecordingCodec decoder(GetTelG726_24k(), GetTelPCM16(), 3, 16);
  RTP_DataFrame unpacked(0);
  ASSERT_TRUE(decoder.Convert(packed, unpacked));
  EXPECT_EQ(std::vector<int>(samples.begin(), samples.end()), decoder.m_samples);
  EXPECT_EQ(bytes, Payload(unpacked));

  EXPECT_EQ(320, encoder.GetOptimalDataFrameSize(true));
  EXPECT_EQ(160, encoder.GetOptimalDataFrameSize(false));
}

TEST(StreamedTranscoderTest, APartialLastByteIsNotWritten)
{
  RecordingCodec encoder(GetTelPCM16(), GetTelG726_24k(), 16, 3);
  // 161 three-bit words make 483 bits. The 60 whole bytes are written, while the 61st byte keeps
  // its 0xEE, and all 161 samples are still converted.
  RTP_DataFrame packed(61);
  std::memset(packed.GetPayloadPtr(), 0xEE, 61);
  ASSERT_TRUE(encoder.Convert(PayloadFrame(std::vector<BYTE>(161 * 2, 0)), packed));
  EXPECT_EQ(60, packed.GetPayloadSize());
  EXPECT_EQ(0xEE, packed.GetPayloadPtr()[60]);
  EXPECT_EQ(161u, encoder.m_samples.size());
}

TEST(StreamedTranscoderTest, WidthsOutsideTheLayoutFail)
{
  // Each of these width pairs, a zero width included, fails before ConvertOne is called.
  const std::pair<unsigned, unsigned> unsupported[] = { { 6, 16 }, { 2, 8 }, { 16, 6 }, { 8, 2 }, { 0, 16 } };
  for (const auto & widths : unsupported) {
    RecordingCodec codec(GetTelPCM16(), GetTelG726_32k(), widths.first, widths.second);
    RTP_DataFrame output(0);
    EXPECT_FALSE(codec.Convert(PayloadFrame(std::vector<BYTE>(12, 1)), output)) << widths.first << "->" << widths.second;
    EXPECT_TRUE(codec.m_samples.empty());
  }
}

TEST(StreamedTranscoderTest, SignedSamplesAndUnsignedBytes)
{
  RecordingCodec encoder(GetTelPCM16(), GetTelG711uLaw(), 16, 8);
  RTP_DataFrame output(0);
  // Byte pairs are read low byte first as signed 16-bit samples: 00 80 gives -32768 and FF FF
  // gives -1, while the odd fifth byte makes no sample. The 8-bit output keeps the low byte of
  // each.
  ASSERT_TRUE(encoder.Convert(PayloadFrame({ 0x00, 0x80, 0xFF, 0xFF, 0x01 }), output));
  EXPECT_EQ((std::vector<int>{ -32768, -1 }), encoder.m_samples);
  EXPECT_EQ((std::vector<BYTE>{ 0x00, 0xFF }), Payload(output));

  RecordingCodec decoder(GetTelG711uLaw(), GetTelPCM16(), 8, 16);
  // 8-bit input is read unsigned, so 0xFF gives 255, not -1.
  ASSERT_TRUE(decoder.Convert(PayloadFrame({ 0xFF, 0x80 }), output));
  EXPECT_EQ((std::vector<int>{ 255, 128 }), decoder.m_samples);
}

// ------------------------------------------------------------ ConvertFrames

TEST(ConvertFramesTest, AnEmptyPayloadLeavesTheOutputListAlone)
{
  RecordingCodec codec(GetTelG711uLaw(), GetTelPCM16(), 8, 16);
  RTP_DataFrameList output;
  output.Append(new RTP_DataFrame(1));
  output.Append(new RTP_DataFrame(2));
  output.Append(new RTP_DataFrame(3));
  // Payload type 0 matches the uLaw input, and an empty payload returns true with all three frames
  // left untouched.
  EXPECT_TRUE(codec.ConvertFrames(PayloadFrame({}, 0), output));
  ASSERT_EQ(3, output.GetSize());
  EXPECT_EQ(3, output[2].GetPayloadSize());
  EXPECT_EQ(0, output[0].GetPayloadType());
}

TEST(ConvertFramesTest, TheFirstOutputFrameTakesTheConversionAndTheHeader)
{
  RecordingCodec codec(GetTelG711uLaw(), GetTelPCM16(), 8, 16);
  RTP_DataFrame input = PayloadFrame({ 1, 2, 3 }, 0);
  input.SetTimestamp(4000);
  input.SetMarker(true);
  input.SetSequenceNumber(9);

  RTP_DataFrameList output;
  RTP_DataFrame * first = new RTP_DataFrame(0);
  first->SetSequenceNumber(77);
  output.Append(first);
  output.Append(new RTP_DataFrame(0));
  output.Append(new RTP_DataFrame(0));
  // The list is cut to its first frame. That frame gets the 3 samples widened to 6 bytes, payload
  // type 127 and the input's timestamp and marker, but keeps its own sequence number 77.
  ASSERT_TRUE(codec.ConvertFrames(input, output));
  ASSERT_EQ(1, output.GetSize());
  EXPECT_EQ(first, output.First());
  EXPECT_EQ(127, first->GetPayloadType());
  EXPECT_EQ(4000u, first->GetTimestamp());
  EXPECT_TRUE(first->GetMarker());
  EXPECT_EQ(77, first->GetSequenceNumber());
  EXPECT_EQ(6, first->GetPayloadSize());

  RTP_DataFrameList fresh;
  // An empty list gets a new frame appended for the output.
  ASSERT_TRUE(codec.ConvertFrames(input, fresh));
  ASSERT_EQ(1, fresh.GetSize());
  EXPECT_EQ(6, fresh[0].GetPayloadSize());
}

TEST(ConvertFramesTest, AFrameOfAnotherPayloadTypeIsDroppedWithATrace)
{
  RecordingCodec codec(GetTelG711uLaw(), GetTelPCM16(), 8, 16);
  // Type 8 is not the expected 0, so the packet is traced and skipped. ConvertFrames still returns
  // true, and the existing frame keeps its size but takes type 127 and the input's timestamp.
  RTP_DataFrame input = PayloadFrame({ 1, 2, 3 }, 8);
  input.SetTimestamp(160);
  RTP_DataFrameList output;
  output.Append(new RTP_DataFrame(10));

  TraceCapture trace(2);
  EXPECT_TRUE(codec.ConvertFrames(input, output));
  EXPECT_NE(std::string::npos, trace.Text().find("Tel\tExpected payload type 0, but received 8. Ignoring packet"));
  EXPECT_TRUE(codec.m_samples.empty());
  EXPECT_EQ(10, output[0].GetPayloadSize());
  EXPECT_EQ(127, output[0].GetPayloadType());
  EXPECT_EQ(160u, output[0].GetTimestamp());
}

TEST(ConvertFramesTest, ThePayloadMapRenamesBothSides)
{
  RecordingCodec codec(GetTeliLBC15k2(), GetTelG711uLaw(), 8, 8);
  // Once mapped, the codec expects 100 on input and stamps 101 on output, so a frame that still
  // carries 96 no longer matches.
  RTP_DataFrame::PayloadMapType map;
  map[96] = 100;
  map[0] = 101;
  codec.SetRTPPayloadMap(map);

  RTP_DataFrameList output;
  ASSERT_TRUE(codec.ConvertFrames(PayloadFrame({ 7 }, 100), output));
  EXPECT_EQ((std::vector<int>{ 7 }), codec.m_samples);
  EXPECT_EQ(101, output[0].GetPayloadType());

  TraceCapture trace(2);
  ASSERT_TRUE(codec.ConvertFrames(PayloadFrame({ 8 }, 96), output));
  // The 96 frame was skipped, so the sample count stays at one.
  EXPECT_EQ(1u, codec.m_samples.size());
}

// ------------------------------------------------------------ factory and searches

TEST(TranscoderFactoryTest, CreateMakesANewTranscoderPerCallForRegisteredPairsOnly)
{
  // A PCM-16 copy with frames per packet set to 12 shows that Create carries the destination's
  // options into the new transcoder's output format.
  TelMediaFormat destination;
  destination = GetTelPCM16();
  destination.FindOption(TelMediaFormat::TxFramesPerPacketOption())->Assign(
      TelMediaOptionInteger("x", false, TelMediaOption::MergeNone, 12));

  std::unique_ptr<TelTranscoder> first(TelTranscoder::Create(GetTelG711uLaw(), destination));
  std::unique_ptr<TelTranscoder> second(TelTranscoder::Create(GetTelG711uLaw(), GetTelPCM16()));
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  EXPECT_NE(first.get(), second.get());
  // The registered G.711 decoder reports the streamed base class's name.
  EXPECT_STREQ("TelStreamedTranscoder", first->GetClassName());
  EXPECT_TRUE(first->IsDescendantOf("TelMediaFormatPair"));
  EXPECT_TRUE(first->IsOutputFormatUpdated());
  EXPECT_EQ(12, first->GetOutputFormat().GetOptionInteger(TelMediaFormat::TxFramesPerPacketOption()));
  EXPECT_EQ(1444, first->GetMaxOutputSize());
  // A default command is not handled.
  EXPECT_FALSE(first->HandleCommand(TelMediaCommand()));

  // ALaw to uLaw needs two transcoders and PCM-16 to 16 kHz linear is not registered, so both give
  // null.
  EXPECT_EQ(nullptr, TelTranscoder::Create(GetTelG711uLaw(), GetTelG711ALaw()));
  EXPECT_EQ(nullptr, TelTranscoder::Create(GetTelPCM16(), GetTelLinear16Mono16kHz()));
}

TEST(TranscoderFactoryTest, TheOutputFormatTakesUpdatesOfItsOwnNameOnly)
{
  RecordingCodec codec(GetTelG711uLaw(), GetTelPCM16(), 8, 16);
  // An update under another format name is refused and leaves the output format as it was.
  EXPECT_FALSE(codec.UpdateOutputFormat(GetTelG729()));
  EXPECT_FALSE(codec.IsOutputFormatUpdated());
  EXPECT_STREQ("PCM-16", codec.GetOutputFormat());
  EXPECT_TRUE(codec.UpdateOutputFormat(GetTelPCM16()));
  EXPECT_TRUE(codec.IsOutputFormatUpdated());
}

TEST(TranscoderSearchTest, SelectFormatsPrefersNoTranscoderThenOneThenTwo)
{
  struct Case
  {
    unsigned session;
    TelMediaFormatList sources;
    TelMediaFormatList destinations;
    bool found;
    const char * source;
    const char * destination;
  };
  // Each row gives a session number, both lists and the expected pair. Where the search fails, the
  // outputs still hold the names shown; ALaw to uLaw succeeds through two transcoders, and PCM-16
  // skips the 16 kHz format for ALaw.
  const Case cases[] = {
    // The same format wins although the destination list names another first.
    { 1, ListOf({ &GetTelG711uLaw() }), ListOf({ &GetTelGSM0610(), &GetTelG711uLaw() }), true, "G.711-uLaw-64k", "G.711-uLaw-64k" },
    { 1, ListOf({ &GetTelPCM16() }), ListOf({ &GetTelLinear16Mono16kHz(), &GetTelG711ALaw() }), true, "PCM-16", "G.711-ALaw-64k" },
    { 1, ListOf({ &GetTelG711ALaw() }), ListOf({ &GetTelG711uLaw() }), true, "G.711-ALaw-64k", "G.711-uLaw-64k" },
    { 1, ListOf({ &GetTelLinear16Mono16kHz() }), ListOf({ &GetTelG711uLaw() }), false, "Linear-16-Mono-16kHz", "G.711-uLaw-64k" },
    { 2, ListOf({ &GetTelG711uLaw() }), ListOf({ &GetTelG711uLaw() }), false, "G.711-uLaw-64k", "G.711-uLaw-64k" },
    { 0, ListOf({ &GetTelRFC2833() }), ListOf({ &GetTelG711uLaw(), &GetTelRFC2833() }), true, "UserInput/RFC2833", "UserInput/RFC2833" },
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(c.source + std::string(" -> ") + c.destination);
    TelMediaFormat source;
    TelMediaFormat destination;
    EXPECT_EQ(c.found, TelTranscoder::SelectFormats(c.session, c.sources, c.destinations, source, destination));
    EXPECT_STREQ(c.source, source);
    EXPECT_STREQ(c.destination, destination);
  }
}

TEST(TranscoderSearchTest, TheChosenSourceTakesTheDestinationsLimits)
{
  TelMediaFormat source;
  TelMediaFormat destination;
  // The chosen PCM-16 source takes uLaw's 20 frames per packet and 64000 bit rate. The global
  // PCM-16 still says 30, so only the copy changed.
  ASSERT_TRUE(TelTranscoder::SelectFormats(1, ListOf({ &GetTelPCM16() }), ListOf({ &GetTelG711uLaw() }), source, destination));
  EXPECT_EQ(20, source.GetOptionInteger(TelMediaFormat::TxFramesPerPacketOption()));
  EXPECT_EQ(64000, source.GetOptionInteger(TelMediaFormat::MaxBitRateOption()));
  EXPECT_EQ(16, source.GetFrameSize());
  EXPECT_EQ(20, destination.GetOptionInteger(TelMediaFormat::TxFramesPerPacketOption()));
  EXPECT_EQ(30, GetTelPCM16().GetOptionInteger(TelMediaFormat::TxFramesPerPacketOption()));
}

TEST(TranscoderSearchTest, TwoTranscodersMeetAtLinearPCM)
{
  TelMediaFormat source(GetTelG711ALaw());
  TelMediaFormat destination(GetTelG711uLaw());
  TelMediaFormat intermediate(GetTelG729());
  // intermediate comes in as G.729 and is overwritten with PCM-16; with PCM-16 as the source there
  // is no intermediate, and it is cleared.
  ASSERT_TRUE(TelTranscoder::FindIntermediateFormat(source, destination, intermediate));
  EXPECT_STREQ("PCM-16", intermediate);

  TelMediaFormat pcm(GetTelPCM16());
  EXPECT_FALSE(TelTranscoder::FindIntermediateFormat(pcm, destination, intermediate));
  EXPECT_TRUE(intermediate.IsEmpty());
}

TEST(TranscoderSearchTest, DestinationSourceAndPossibleFormats)
{
  // Destinations are the outputs registered for PCM-16, in key order, and are the very objects the
  // global getters return.
  const TelMediaFormatList destinations = TelTranscoder::GetDestinationFormats(GetTelPCM16());
  const PINDEX aLaw = destinations.FindFormat("G.711-ALaw-64k");
  const PINDEX uLaw = destinations.FindFormat("G.711-uLaw-64k");
  ASSERT_NE(PMaxIndex, aLaw);
  ASSERT_NE(PMaxIndex, uLaw);
  EXPECT_LT(aLaw, uLaw);  // in key order
  EXPECT_EQ(&GetTelG711ALaw(), &destinations[aLaw]);

  // Only PCM-16 encodes to uLaw, and 16 kHz linear has no sources at all.
  const TelMediaFormatList sources = TelTranscoder::GetSourceFormats(GetTelG711uLaw());
  ASSERT_EQ(1, sources.GetSize());
  EXPECT_EQ(&GetTelPCM16(), &sources[0]);
  EXPECT_TRUE(TelTranscoder::GetSourceFormats(GetTelLinear16Mono16kHz()).IsEmpty());

  // The given formats come first, in their order, followed by those they can be transcoded to;
  // uLaw alone gives uLaw and PCM-16.
  const TelMediaFormatList possible = TelTranscoder::GetPossibleFormats(ListOf({ &GetTelG711uLaw(), &GetTelPCM16() }));
  EXPECT_EQ(0, possible.FindFormat("G.711-uLaw-64k"));
  EXPECT_EQ(1, possible.FindFormat("PCM-16"));
  EXPECT_NE(PMaxIndex, possible.FindFormat("G.711-ALaw-64k"));
  EXPECT_EQ(2, TelTranscoder::GetPossibleFormats(ListOf({ &GetTelG711uLaw() })).GetSize());
}

} // namespace
