/*
 * Tests the DSP codec wrappers against the engine double. Each test builds wrappers, which look up
 * their adapter through the bound engine and run its set-up calls. It then feeds RTP payloads
 * through ConvertFrames and checks both the output and the calls the double recorded. The fixture
 * clears the double's calls, failures and lengths before each test and binds the double again
 * afterwards, because some tests unbind the engine with TelBindCodecEngine(nullptr).
 */
#include "tel/codec/dsp_codec.h"

#include "pbase/runtime/trace_capture.h"
#include "tel/StandardFormats.h"
#include "tel/codec/codec_files.h"
#include "tel/codec/engine_double.h"
#include "tel/codec/g723codec_dsp.h"
#include "tel/codec/g729codec_dsp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class DspCodecTest : public ::testing::Test
{
  protected:
    // The double is one process-wide instance, so without this Reset the calls and failures of an
    // earlier test would reach this one. The selection count is not touched.
    DspCodecTest() : m_engine(EngineDouble::Instance()) { m_engine.Reset(); }
    // Rebinding undoes tests that bind nullptr, so later tests still find adapters.
    ~DspCodecTest() { EngineDouble::Bind(); }

    // Converts one packet of the given bytes; the output payload, or fails.
    bool ConvertPacket(TelTranscoder & codec, const std::vector<BYTE> & payload, std::vector<BYTE> & output)
    {
      RTP_DataFrameList frames;
      // The frame carries the input format's payload type, which is how the wrapper identifies
      // what it is decoding.
      const bool converted = codec.ConvertFrames(PayloadFrame(payload, codec.GetInputFormat().GetPayloadType()), frames);
      // On failure the output is emptied, so a result left from an earlier call cannot satisfy a
      // check. Only frames[0] is read.
      output = converted ? Payload(frames[0]) : std::vector<BYTE>();
      return converted;
    }

    std::vector<std::string> Operations() const
    {
      std::vector<std::string> operations;
      for (const AdapterCall & call : m_engine.calls)
        operations.push_back(call.operation);
      return operations;
    }

    // A reference, not a copy: settings changed through it reach the adapter functions the
    // wrappers call.
    EngineDouble & m_engine;
};

TEST_F(DspCodecTest, AdaptersAreFoundByPayloadTypeOnceTheEngineIsBound)
{
  const TelCodecEngine * engine = TelBoundCodecEngine();
  ASSERT_NE(nullptr, engine);
  struct Case
  {
    const TelMediaFormat & (*format)();
    const char * adapter;
  };
  const Case cases[] = {
    { GetTelG7231, "DSP_G723.1" },
    { GetTelG729, "DSP_G729A_FP" },
    { GetTelG726_32k, "DSP_G726" },   // payload type 2
    { GetTelG726_16k, "DSP_G726" },   // dynamic, named "G726-16"
    { GetTelGSM0610, nullptr },
    { GetTelG711uLaw, nullptr },
    { GetTelPCM16, nullptr },
  };
  for (const Case & c : cases) {
    // Formats without an adapter are expected to give nullptr. G.726-32k and G.726-16k both
    // resolve to the one "DSP_G726" adapter, although their payload types differ.
    const CodecFunctionTable * expected = c.adapter != nullptr ? engine->findAdapter(c.adapter) : nullptr;
    EXPECT_EQ(expected, FindCodecAdapter(c.format())) << c.format();
  }

  // With no engine bound, lookup fails for every format. The fixture's destructor binds the double
  // again.
  TelBindCodecEngine(nullptr);
  EXPECT_EQ(nullptr, FindCodecAdapter(GetTelG729()));
}

TEST_F(DspCodecTest, HelpersNameStatusesFrameLengthsAndTypes)
{
  // Any status outside the table, such as 2, is named UnknownError.
  const std::pair<int, const char *> names[] = {
    { 0, "NoError" }, { 1, "StateNotChanged" }, { -1, "BadDataPointer" }, { -2, "UnsupportedVADType" },
    { -3, "UnsupportedFrameType" }, { -4, "UnsupportedBitRate" }, { -5, "UnsupportedPCMType" },
    { -6, "NoOperation" }, { -7, "InvalidHandler" }, { -8, "NotInitialized" }, { -9, "UnsupportedEchoTail" },
    { -10, "UnknownError" }, { 2, "UnknownError" },
  };
  for (const auto & name : names)
    EXPECT_STREQ(name.second, CodecStatusName(name.first)) << name.first;

  // The length comes from the low two bits of the first byte: 0x00 gives 24, 0x01 gives 20, 0xFE
  // (bits 10) gives 4, and 0x03 (bits 11) is reserved and answers 0.
  EXPECT_EQ(24, G7231FrameLength(0x00));
  EXPECT_EQ(20, G7231FrameLength(0x01));
  EXPECT_EQ(4, G7231FrameLength(0xFE));
  EXPECT_EQ(0, G7231FrameLength(0x03));   // reserved

  EXPECT_EQ(3, DefaultFrameType(GetTelG729()));
  EXPECT_EQ(0, DefaultFrameType(GetTelG7231()));
}

TEST_F(DspCodecTest, ConstructionDrivesTheAdapterAndAlignsItsBanks)
{
  struct Case
  {
    std::unique_ptr<TelTranscoder> (*make)();
    const char * trace;
    const char * success;
    int direction;
    int bitRate;
  };
  const Case cases[] = {
    { [] { return std::unique_ptr<TelTranscoder>(new Tel_DSP_PCM_G729); }, "Codec\tG.729 encoder created",
      "DSP_Codec Create 'G.729' codec success. Max output size = 10 bytes", 0, 8000 },
    { [] { return std::unique_ptr<TelTranscoder>(new Tel_DSP_G729_PCM); }, "Codec\tG.729 decoder created",
      "DSP_Codec Create 'G.729' codec success. Max output size = 160 bytes", 1, 8000 },
    { [] { return std::unique_ptr<TelTranscoder>(new Tel_DSP_PCM_G723); }, "Codec\tG.723.1 encoder created",
      "DSP_Codec Create 'G.723.1' codec success. Max output size = 24 bytes", 0, 6300 },
    { [] { return std::unique_ptr<TelTranscoder>(new Tel_DSP_G723_PCM); }, "Codec\tG.723.1 decoder created",
      "DSP_Codec Create 'G.723.1' codec success. Max output size = 480 bytes", 1, 6300 },
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(c.trace);
    m_engine.Reset();
    // Three banks at 256-byte alignment differ from the double's defaults of 2 and 64. The checks
    // below therefore show that the wrapper asks for the count and honours each bank's alignment.
    m_engine.bankCount = 3;
    m_engine.bankAlignment = 256;
    TraceCapture trace(3);
    std::unique_ptr<TelTranscoder> codec = c.make();
    EXPECT_TRUE(static_cast<Tel_DspCodec &>(*codec).IsInitialised());
    EXPECT_STREQ("TelFramedTranscoder", codec->GetClassName());
    EXPECT_NE(std::string::npos, trace.Text().find(c.success)) << trace.Text();
    // The adapter's success line must be traced before the wrapper's "created" line.
    EXPECT_LT(trace.Text().find(c.success), trace.Text().find(c.trace));

    // The exact set-up order the wrapper must follow: information first, then bank count and
    // sizes, Init, and finally the output size.
    const std::vector<std::string> expected = { "GetInfo", "GetBankCount", "GetBankSizes", "Init", "GetOutputSize" };
    EXPECT_EQ(expected, Operations());
    const AdapterCall init = m_engine.CallsOf("Init").at(0);
    // The double's GetInfo offers direction 1 and law 2. The wrapper replaces the direction with 0
    // for encoders or 1 for decoders, sets law to 0 and sets the bit rate, while postFilter keeps
    // the adapter's 1.
    EXPECT_EQ(c.direction, init.options.direction);
    EXPECT_EQ(0, init.options.law);
    EXPECT_EQ(c.bitRate, init.options.modes.bitRate);
    EXPECT_EQ(0, init.options.modes.vad);
    EXPECT_EQ(1, init.options.modes.postFilter);   // the adapter's default stays
    ASSERT_EQ(3u, init.banks.size());
    for (const CodecMemoryBank & bank : init.banks) {
      ASSERT_NE(nullptr, bank.pointer);
      EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(bank.pointer) % 256) << bank.size;
    }
  }
}

TEST_F(DspCodecTest, BitRateIndexAndDetectionChooseTheOptions)
{
  // The last constructor argument indexes the adapter's rate list {6300, 5300}. Index 1 picks
  // 5300, while 2, 9 and -1 fall outside the list and get the first entry, 6300.
  const std::pair<int, int> cases[] = { { 0, 6300 }, { 1, 5300 }, { 2, 6300 }, { 9, 6300 }, { -1, 6300 } };
  for (const auto & c : cases) {
    m_engine.Reset();
    // The true argument turns VAD on, which shows up as vad 1 in Init's options.
    Tel_DspCodec codec(GetTelPCM16(), GetTelG7231(), 480, 24, true, c.first);
    ASSERT_TRUE(codec.IsInitialised());
    const AdapterCall init = m_engine.CallsOf("Init").at(0);
    EXPECT_EQ(c.second, init.options.modes.bitRate) << "index " << c.first;
    EXPECT_EQ(1, init.options.modes.vad);
  }
}

TEST_F(DspCodecTest, AFailedSetUpLeavesTheWrapperUninitialised)
{
  // Each set-up step is failed in turn with -4. Whichever step fails, the same UnsupportedBitRate
  // error is traced and the wrapper stays uninitialised.
  for (const char * operation : { "GetInfo", "GetBankCount", "GetBankSizes", "Init", "GetOutputSize" }) {
    SCOPED_TRACE(operation);
    m_engine.Reset();
    m_engine.failures[operation] = -4;
    TraceCapture trace(1);
    Tel_DSP_G729_PCM codec;
    EXPECT_FALSE(codec.IsInitialised());
    EXPECT_NE(std::string::npos, trace.Text().find("DSP_Codec Create 'G.729' codec error: UnsupportedBitRate"))
        << trace.Text();

    std::vector<BYTE> output;
    // A packet sent to an uninitialised wrapper fails before any Decode reaches the adapter.
    EXPECT_FALSE(ConvertPacket(codec, std::vector<BYTE>(10, 1), output));
    EXPECT_NE(std::string::npos, trace.Text().find("DSP Codec is not initialised."));
    EXPECT_TRUE(m_engine.CallsOf("Decode").empty());
  }
}

TEST_F(DspCodecTest, PairsWithoutAnAdapterAreRefused)
{
  struct Case
  {
    const TelMediaFormat & (*input)();
    const TelMediaFormat & (*output)();
    const char * trace;
  };
  // The first pair is refused before any lookup because neither side is PCM-16. The second pair
  // includes PCM-16, but no adapter is registered for GSM.
  const Case cases[] = {
    { GetTelG711uLaw, GetTelGSM0610,
      "Tel_DspCodec\tUnsupported transcoding media format pair (at least one of them should be PCM-16): "
      "G.711-uLaw-64k --> GSM-06.10" },
    { GetTelGSM0610, GetTelPCM16, "DSP_Codec Create error: Unsupported codec type GSM-06.10" },
  };
  for (const Case & c : cases) {
    TraceCapture trace(1);
    Tel_DspCodec codec(c.input(), c.output(), 33, 320, false, 0);
    EXPECT_FALSE(codec.IsInitialised());
    EXPECT_NE(std::string::npos, trace.Text().find(c.trace)) << trace.Text();
    std::vector<BYTE> output;
    EXPECT_FALSE(ConvertPacket(codec, std::vector<BYTE>(33, 0xD0), output));
    EXPECT_NE(std::string::npos, trace.Text().find("DSP Codec is not initialised."));
  }

  // Until the engine binds, no adapter is found.
  TelBindCodecEngine(nullptr);
  TraceCapture trace(1);
  Tel_DSP_PCM_G723 codec;
  EXPECT_FALSE(codec.IsInitialised());
  EXPECT_NE(std::string::npos, trace.Text().find("DSP_Codec Create error: Unsupported codec type G.723.1"));
  // The fixture cleared earlier calls, so an empty list shows the failed lookup touched no
  // adapter.
  EXPECT_TRUE(m_engine.calls.empty());
}

TEST_F(DspCodecTest, G729PacketsDecodeSpeechFramesAndOneSilenceDescription)
{
  Tel_DSP_G729_PCM codec;
  std::vector<BYTE> output;

  // The 22 bytes split as two 10-byte speech frames (type 3) and one 2-byte silence description
  // (type 1). Each decodes to 160 bytes, so 3 × 160 = 480.
  ASSERT_TRUE(ConvertPacket(codec, std::vector<BYTE>(22, 0x55), output));
  EXPECT_EQ(480u, output.size());
  std::vector<int> types;
  for (const AdapterCall & call : m_engine.CallsOf("Decode"))
    types.push_back(call.bitstream.frameType);
  EXPECT_EQ(std::vector<int>({ 3, 3, 1 }), types);

  // 12 bytes is one 10-byte frame plus one 2-byte description, which decodes to 2 × 160 = 320.
  ASSERT_TRUE(ConvertPacket(codec, std::vector<BYTE>(12, 0x55), output));
  EXPECT_EQ(320u, output.size());

  TraceCapture trace(3);
  // 15 bytes leave a 5-byte tail after one speech frame. That tail is neither frame size, so the
  // whole packet fails.
  EXPECT_FALSE(ConvertPacket(codec, std::vector<BYTE>(15, 0x55), output));
  EXPECT_NE(std::string::npos, trace.Text().find("G.729 Decoder\tUnsupported frame size: 5. Packet is ignored"));
}

TEST_F(DspCodecTest, TheWrapperChecksG729FrameSizesItself)
{
  Tel_DSP_G729_PCM codec;
  const BYTE frame[10] = { 1, 2 };
  BYTE output[160];

  // Calling the base-class ConvertFrame skips packet splitting, so these checks cover
  // Tel_DspCodec's own size handling. A 2-byte input decodes as a silence description, and 160
  // bytes are reported created.
  PINDEX consumed = 2;
  PINDEX created = sizeof(output);
  ASSERT_TRUE(codec.Tel_DspCodec::ConvertFrame(frame, consumed, output, created));
  EXPECT_EQ(1, m_engine.CallsOf("Decode").at(0).bitstream.frameType);
  EXPECT_EQ(2, consumed);
  EXPECT_EQ(160, created);

  TraceCapture trace(1);
  // A 5-byte input is refused with BadDataPointer before the adapter is called, so the Decode
  // count stays at 1.
  consumed = 5;
  created = sizeof(output);
  EXPECT_FALSE(codec.Tel_DspCodec::ConvertFrame(frame, consumed, output, created));
  EXPECT_NE(std::string::npos, trace.Text().find("DSP_Codec 'G.729' codec error: BadDataPointer")) << trace.Text();
  EXPECT_EQ(1u, m_engine.CallsOf("Decode").size());
}

TEST_F(DspCodecTest, G7231PacketsDecodeFrameByFrameByTheirOwnLengths)
{
  Tel_DSP_G723_PCM codec;
  std::vector<BYTE> output;

  // 44 bytes: a 24-byte frame at 0, then 0x01 at byte 24 starts a 20-byte frame that ends exactly
  // at 44. The two frames of 480 PCM bytes each give 960.
  std::vector<BYTE> mixed(44, 0x10);
  mixed[0] = 0x00;    // 6.3 kbit/s
  mixed[24] = 0x01;   // 5.3 kbit/s
  ASSERT_TRUE(ConvertPacket(codec, mixed, output));
  EXPECT_EQ(960u, output.size());

  // 28 bytes: a 24-byte frame, then a 4-byte description at byte 24.
  std::vector<BYTE> withSilence(28, 0x10);
  withSilence[0] = 0x00;
  withSilence[24] = 0x02;   // silence description
  ASSERT_TRUE(ConvertPacket(codec, withSilence, output));
  EXPECT_EQ(960u, output.size());

  std::vector<size_t> lengths;
  for (const AdapterCall & call : m_engine.CallsOf("Decode"))
    lengths.push_back(call.input.size());
  // The lengths cover both packets, because the engine is not reset between them.
  EXPECT_EQ(std::vector<size_t>({ 24, 20, 24, 4 }), lengths);

}

// A silence description ends a payload: what follows it is dropped and
// counted, so a packet cannot stretch into seconds of comfort noise.
TEST_F(DspCodecTest, G7231SilenceDescriptionEndsThePayload)
{
  // The low bits of 0x22 are 10, so each description is 4 bytes, and 350 of them make 1400 bytes.
  const std::vector<BYTE> description = { 0x22, 0x46, 0x6b, 0x90 };
  std::vector<BYTE> descriptions;
  for (int i = 0; i < 350; ++i)
    descriptions.insert(descriptions.end(), description.begin(), description.end());
  // One 6.3 kbit/s frame and 506 descriptions: the payload of a 2,060-byte
  // datagram.
  std::vector<BYTE> speechThenDescriptions(24, 0x10);
  speechThenDescriptions[0] = 0x00;
  for (int i = 0; i < 506; ++i)
    speechThenDescriptions.insert(speechThenDescriptions.end(), description.begin(), description.end());
  // 24 + 506 × 4 = 2048.
  ASSERT_EQ(2048u, speechThenDescriptions.size());

  std::vector<BYTE> speech(68, 0x10);
  speech[0] = 0x00;   // 6.3 kbit/s
  speech[24] = 0x01;  // 5.3 kbit/s
  speech[44] = 0x00;
  // 72 bytes: the speech frames, then a description as the very last frame. Nothing follows it, so
  // nothing is cut.
  std::vector<BYTE> speechThenOne = speech;
  speechThenOne.insert(speechThenOne.end(), description.begin(), description.end());

  struct Case
  {
    std::vector<BYTE> payload;
    std::vector<size_t> decodedFrames;
    bool cut;
    const char * what;
  };
  const Case cases[] = {
    { descriptions, { 4 }, true, "350 descriptions" },
    { speechThenDescriptions, { 24, 4 }, true, "speech and 506 descriptions" },
    { speech, { 24, 20, 24 }, false, "speech frames" },
    { speechThenOne, { 24, 20, 24, 4 }, false, "speech frames and a last description" },
  };
  // One codec serves every case, so GetInvalidPayloads accumulates across them. The local cut
  // counts the cases that should have raised it.
  Tel_DSP_G723_PCM codec;
  DWORD cut = 0;
  for (const Case & c : cases) {
    // Resetting per case makes the Decode lengths below belong to this case alone.
    m_engine.Reset();
    TraceCapture trace(2);
    std::vector<BYTE> output;
    ASSERT_TRUE(ConvertPacket(codec, c.payload, output)) << c.what;
    EXPECT_EQ(c.decodedFrames.size() * 480, output.size()) << c.what;
    std::vector<size_t> lengths;
    for (const AdapterCall & call : m_engine.CallsOf("Decode"))
      lengths.push_back(call.input.size());
    EXPECT_EQ(c.decodedFrames, lengths) << c.what;
    if (c.cut)
      ++cut;
    EXPECT_EQ(cut, codec.GetInvalidPayloads()) << c.what;
    size_t kept = 0;
    for (size_t length : c.decodedFrames)
      kept += length;
    // The dropped count is the payload size minus the decoded lengths: 1400 − 4 = 1396 in the
    // first case and 2048 − 28 = 2020 in the second.
    const std::string dropped = std::to_string(c.payload.size() - kept) + " bytes after a silence description dropped";
    EXPECT_EQ(c.cut, trace.Text().find(dropped) != std::string::npos) << c.what << "\n" << trace.Text();
  }
}

TEST_F(DspCodecTest, MalformedG7231PayloadsAreRefusedWholeAndCounted)
{
  Tel_DSP_G723_PCM codec;
  std::vector<BYTE> output;

  // A frame of the reserved type (low bits 11) after a 6.3 kbit/s one.
  std::vector<BYTE> sidThenMore(29, 0x10);
  // A description at 0, a 6.3 kbit/s frame over bytes 4..27 and a reserved byte at 28. The payload
  // is refused although a description comes first, so the check reaches past where the description
  // would end the payload.
  sidThenMore[0] = 0x02;    // silence description
  sidThenMore[4] = 0x00;    // 6.3 kbit/s
  sidThenMore[28] = 0x03;
  // A 6.3 kbit/s frame followed by 6 bytes of a 5.3 kbit/s one.
  std::vector<BYTE> cut(30, 0x10);
  // A 24-byte frame, then only 6 of the 20 bytes the 0x01 frame needs.
  cut[0] = 0x00;
  cut[24] = 0x01;
  const std::pair<std::vector<BYTE>, const char *> cases[] = {
    { { 0x2f, 0x82, 0x31, 0x31, 0x31 }, "reserved types after a cut frame" },
    { sidThenMore, "reserved type at the end" },
    { cut, "ends inside a frame" },
    { { 0x03 }, "one reserved byte" },
    { std::vector<BYTE>(1400, 0x33), "a long run of reserved bytes" },
  };
  DWORD refused = 0;
  for (const auto & c : cases) {
    TraceCapture trace(2);
    EXPECT_FALSE(ConvertPacket(codec, c.first, output)) << c.second;
    // Each refused payload raises the counter by one, and its trace names the payload's full size.
    EXPECT_EQ(++refused, codec.GetInvalidPayloads()) << c.second;
    EXPECT_NE(std::string::npos, trace.Text().find("G.723.1 payload of " + std::to_string(c.first.size())))
        << c.second << "\n" << trace.Text();
  }
  // Nothing of them reached the decoder.
  EXPECT_TRUE(m_engine.CallsOf("Decode").empty());

  // A lone frame of the reserved type offered to the frame converter.
  const BYTE reserved[24] = { 0x03 };
  BYTE pcm[480];
  PINDEX consumed = 24;
  PINDEX created = sizeof(pcm);
  // Both the frame converter and the base class's own converter refuse a reserved frame, and
  // neither calls Decode.
  EXPECT_FALSE(codec.ConvertFrame(reserved, consumed, pcm, created));
  EXPECT_FALSE(codec.Tel_DspCodec::ConvertFrame(reserved, consumed, pcm, created));
  EXPECT_TRUE(m_engine.CallsOf("Decode").empty());

  // The next well-formed payload decodes.
  std::vector<BYTE> good(24, 0x10);
  good[0] = 0x00;
  // Refusals leave the codec usable, and a good payload does not change the counter.
  ASSERT_TRUE(ConvertPacket(codec, good, output));
  EXPECT_EQ(480u, output.size());
  EXPECT_EQ(refused, codec.GetInvalidPayloads());
}

TEST_F(DspCodecTest, EncodersTakeWholeFramesAndPadTheLastPiece)
{
  Tel_DSP_PCM_G729 codec;
  // 400 PCM bytes are two 160-byte frames with 80 left over. The pattern i % 251 + 1 keeps every
  // input byte nonzero, so zero padding can be told apart from input.
  std::vector<BYTE> pcm(400);
  for (size_t i = 0; i < pcm.size(); ++i)
    pcm[i] = static_cast<BYTE>(i % 251 + 1);
  std::vector<BYTE> output;
  ASSERT_TRUE(ConvertPacket(codec, pcm, output));
  // Three coded frames of 10 bytes each give 30.
  EXPECT_EQ(30u, output.size());

  const std::vector<AdapterCall> encodes = m_engine.CallsOf("Encode");
  ASSERT_EQ(3u, encodes.size());
  for (const AdapterCall & call : encodes) {
    EXPECT_EQ(160, call.speech.bytes);
    EXPECT_EQ(8000, call.speech.sampleRate);
    EXPECT_EQ(16, call.speech.bitsPerSample);
    // The double records the bitstream before writing to it, so this is the room the wrapper
    // offered.
    EXPECT_EQ(10, call.bitstream.bytes);   // the room of one frame, each time
  }
  const std::vector<BYTE> & last = encodes[2].input;
  // The last Encode gets the 80 remaining input bytes followed by 80 zero bytes.
  EXPECT_EQ(std::vector<BYTE>(pcm.begin() + 320, pcm.end()), std::vector<BYTE>(last.begin(), last.begin() + 80));
  EXPECT_EQ(std::vector<BYTE>(80, 0), std::vector<BYTE>(last.begin() + 80, last.end()));
}

TEST_F(DspCodecTest, AConversionErrorFailsThePacketAndTheNextOneIsTried)
{
  Tel_DSP_G729_PCM codec;
  std::vector<BYTE> output;

  m_engine.failures["Decode"] = -6;
  {
    TraceCapture trace(1);
    EXPECT_FALSE(ConvertPacket(codec, std::vector<BYTE>(10, 7), output));
    EXPECT_NE(std::string::npos, trace.Text().find("DSP_Codec 'G.729' codec error: NoOperation"));
  }
  m_engine.failures.clear();
  ASSERT_TRUE(ConvertPacket(codec, std::vector<BYTE>(10, 7), output));
  // The double fills its output with the number of Decode calls so far, the failed one included,
  // so the second call writes 2s.
  EXPECT_EQ(std::vector<BYTE>(160, 2), output);   // the second Decode's fill

  // An adapter that claims more than the frame's room fails the frame
  // instead of overrunning the output.
  m_engine.maxOutputBytes = 300;
  m_engine.decodedBytes = 200;
  // The settings were not reset before greedy is built, so its GetOutputSize answers 300 and its
  // Decode reports 200 bytes. The wrapper refuses that and traces the produced size.
  Tel_DSP_G729_PCM greedy;
  TraceCapture trace(1);
  EXPECT_FALSE(ConvertPacket(greedy, std::vector<BYTE>(10, 7), output));
  EXPECT_NE(std::string::npos, trace.Text().find("200 bytes produced")) << trace.Text();
}

// The suite binds the double before its first wrapper; every wrapper since
// found the copies already selected.
TEST_F(DspCodecTest, ProcessorCopiesAreSelectedOnce)
{
  Tel_DSP_PCM_G729 first;
  Tel_DSP_G723_PCM second;
  Tel_DSP_PCM_G723 third;
  // Reset never clears selectCalls, so it counts across the whole run. These three extra wrappers
  // leave it at 1.
  EXPECT_EQ(1, m_engine.selectCalls);
}

} // namespace
