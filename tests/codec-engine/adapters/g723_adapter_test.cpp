/*
 * Tests the G.723.1 adapter through the table that the registry finds under its name. The areas
 * covered are reported defaults, check order in Init, GetBankSizes and Encode, output size
 * estimates, decoding against a reference decoder with lost frames, encoding against a reference
 * encoder at mixed rates, and Control against Reinit. Instance asks GetBankSizes for two banks,
 * backs each with aligned memory and calls Init. Its Decode and Encode fill the speech and
 * bitstream records for one 240-sample frame. Reference speech comes from files under
 * G723_PEER_REFERENCE.
 */
#include "codec-engine/adapters/adapter_registry.h"
#include "codec-engine/adapters/g723_adapter.h"
#include "codec-engine/g723/g723_streams.h"
#include "common/test_paths.h"

#include <string.h>

#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <vector>

namespace {

const CodecFunctionTable & Table()
{
  // The result is dereferenced directly, so every test relies on DSP_G723.1 being registered; the
  // first test asserts this.
  return *CodecFindAdapter("DSP_G723.1");
}

CodecOptions DecodeOptions()
{
  // GetInfo with a null handle gives the adapter's defaults, whose direction is 1 (decode).
  CodecInfo info = {};
  EXPECT_EQ(CodecNoError, Table().GetInfo(nullptr, &info));
  return info.options;
}

// The defaults with direction 0: VAD, high-pass filter and post-filter on.
CodecOptions EncodeOptions()
{
  // Starts from the defaults, so the direction is the only difference from the decoding options.
  CodecOptions options = DecodeOptions();
  options.direction = 0;
  return options;
}

// One instance in banks sized as the adapter asks.
class Instance
{
public:
  explicit Instance(const CodecOptions & options)
  {
    // GetBankSizes writes both records, and Init gets them back with the pointers filled in.
    EXPECT_EQ(CodecNoError, Table().GetBankSizes(&options, banks_));
    for (int b = 0; b < 2; ++b) {
      // Memory is counted in 64-bit words, size/8 plus five. The five spare words (40 bytes) cover
      // the bytes lost to the rounding-down division and up to 31 bytes skipped by alignment.
      memory_[b].resize(static_cast<size_t>(banks_[b].size) / 8 + 5);
      // 32-byte alignment, as the bank records ask.
      const uintptr_t at = (reinterpret_cast<uintptr_t>(memory_[b].data()) + 31) & ~uintptr_t(31);
      banks_[b].pointer = reinterpret_cast<void *>(at);
    }
    // The status is kept rather than asserted, so tests can build instances from bad options and
    // check the refusal.
    status_ = Table().Init(&options, banks_, &handle_);
  }

  int32_t status() const { return status_; }
  CodecHandle handle() const { return handle_; }
  CodecMemoryBank * banks() { return banks_; }

  // Decodes one payload (null: a missing packet); appends 240 samples.
  int32_t Decode(const std::vector<uint8_t> * payload, std::vector<int16_t> & out, int32_t * consumed = nullptr)
  {
    int16_t samples[240];
    // Only the buffer is given; the adapter reports the bytes it writes (480) in speech.bytes.
    CodecSpeech speech = { samples, 0, 0, 0, 0, 0 };
    CodecBitstream bits = { payload ? const_cast<uint8_t *>(payload->data()) : nullptr,
                            payload ? static_cast<int32_t>(payload->size()) : 0, 0, 6300 };
    // A null payload passes a null bitstream record, which the adapter takes as a missing packet
    // and conceals.
    const int32_t status = Table().Decode(handle_, payload ? &bits : nullptr, &speech);
    if (status == CodecNoError) {
      EXPECT_EQ(480, speech.bytes);
      out.insert(out.end(), samples, samples + 240);
    }
    // On a null payload the record is not passed, so consumed reports its starting 0.
    if (consumed)
      *consumed = bits.bytes;
    return status;
  }

  // Encodes 240 samples at the bit rate; appends the frame written.
  int32_t Encode(const int16_t * samples, int32_t bitRate, std::vector<uint8_t> & stream)
  {
    uint8_t bytes[G723MaxFrameBytes];
    // 482 bytes are offered but only 480 are expected back, so the adapter takes exactly one
    // frame.
    CodecSpeech speech = { const_cast<int16_t *>(samples), 480 + 2, 8000, 16, 1, bitRate };
    // The frame type goes in as 5 and must come back as 0, so the adapter overwrites it.
    CodecBitstream bits = { bytes, 0, 5, 0 };
    const int32_t status = Table().Encode(handle_, &speech, &bits);
    if (status == CodecNoError) {
      EXPECT_EQ(480, speech.bytes);
      EXPECT_EQ(0, bits.frameType);
      EXPECT_EQ(bitRate, bits.bitRate);
      // The frame length is the one implied by the first byte's type, 24 bytes at 6300 bit/s and
      // 20 at 5300.
      EXPECT_EQ(G723FrameBytes(bytes[0]), bits.bytes);
      stream.insert(stream.end(), bytes, bytes + bits.bytes);
    }
    return status;
  }

private:
  CodecMemoryBank banks_[2] = {};
  std::vector<uint64_t> memory_[2];
  CodecHandle handle_ = nullptr;
  // Stays CodecNotInitialized unless Init writes a status.
  int32_t status_ = CodecNotInitialized;
};

TEST(G723Adapter, NamesItselfAndReportsDefaultsOrItsSettings)
{
  // The registry must return the adapter's own table object, not a copy.
  ASSERT_EQ(&G723CodecTable, CodecFindAdapter("DSP_G723.1"));
  CodecInfo info = {};
  EXPECT_EQ(CodecBadDataPointer, Table().GetInfo(nullptr, nullptr));
  ASSERT_EQ(CodecNoError, Table().GetInfo(nullptr, &info));
  EXPECT_STREQ("DSP_G723.1", info.name);
  // The defaults: kind 48 and two rates, 6300 then 5300. A frame is 480 bytes (240 16-bit
  // samples), the direction is decode, there are six modes, and VAD, high-pass filter and
  // post-filter are all on.
  EXPECT_EQ(48, info.kind);
  ASSERT_EQ(2, info.bitRateCount);
  EXPECT_EQ(6300, info.bitRates[0]);
  EXPECT_EQ(5300, info.bitRates[1]);
  EXPECT_EQ(480, info.options.pcmFrameBytes);
  EXPECT_EQ(1, info.options.direction);
  EXPECT_EQ(6, info.options.modeCount);
  EXPECT_EQ(1, info.options.modes.vad);
  EXPECT_EQ(1, info.options.modes.highPassFilter);
  EXPECT_EQ(1, info.options.modes.postFilter);

  CodecOptions options = info.options;
  options.modes.bitRate = 5300;
  options.modes.postFilter = 0;
  Instance instance(options);
  ASSERT_EQ(CodecNoError, instance.status());
  // With a handle, GetInfo reports the instance's own settings (5300 bit/s, post-filter off)
  // instead of the defaults.
  ASSERT_EQ(CodecNoError, Table().GetInfo(instance.handle(), &info));
  EXPECT_EQ(5300, info.options.modes.bitRate);
  EXPECT_EQ(0, info.options.modes.postFilter);
}

TEST(G723Adapter, InitChecksInOrder)
{
  const CodecOptions good = DecodeOptions();
  // A sized instance lends properly sized banks; each row works on a copy, so the lent banks stay
  // intact.
  Instance sized(good);
  CodecMemoryBank * banks = sized.banks();
  CodecHandle handle = nullptr;
  struct Case { const char * what; CodecOptions options; int bank0Size; bool bank1Null; int32_t status; };
  CodecOptions badVad = good, badPcm = good, badRate = good, other = good;
  badVad.modes.vad = 2;
  badPcm.pcmFormat.sampleRate = 16000;
  badRate.modes.bitRate = 8000;
  other.direction = 3;
  // Rows run in check order: bank 0 size, then bank 1 pointer, VAD, PCM rate, bit rate, and last
  // the direction. A bank0Size of -1 keeps the lent size.
  const Case cases[] = {
    { "bank 0 empty", good, 0, false, CodecNotInitialized },
    { "bank 0 too small", good, 100, false, CodecNotInitialized },
    { "bank 1 missing", good, -1, true, CodecBadDataPointer },
    { "VAD 2", badVad, -1, false, CodecUnsupportedVADType },
    { "16 kHz", badPcm, -1, false, CodecUnsupportedPCMType },
    { "8000 bit/s", badRate, -1, false, CodecUnsupportedBitRate },
    { "direction 3", other, -1, false, CodecNoOperation },
  };
  for (const Case & c : cases) {
    CodecMemoryBank copy[2] = { banks[0], banks[1] };
    if (c.bank0Size >= 0)
      copy[0].size = c.bank0Size;
    if (c.bank1Null)
      copy[1].pointer = nullptr;
    // The handle is preset to a non-null value so that the write of null on CodecNoOperation can
    // be observed.
    handle = &handle;
    EXPECT_EQ(c.status, Table().Init(&c.options, copy, &handle)) << c.what;
    if (c.status == CodecNoOperation) {
      EXPECT_EQ(nullptr, handle) << c.what;
    }
  }
  EXPECT_EQ(CodecBadDataPointer, Table().Init(nullptr, banks, &handle));
  EXPECT_EQ(CodecBadDataPointer, Table().Init(&good, nullptr, &handle));
  // A null handle output is a handle error, not a data pointer error.
  EXPECT_EQ(CodecInvalidHandler, Table().Init(&good, banks, nullptr));
  CodecMemoryBank sizes[2] = {};
  // Direction 3 is refused when sizing as well as in Init.
  EXPECT_EQ(CodecNoOperation, Table().GetBankSizes(&other, sizes));
  ASSERT_EQ(CodecNoError, Table().GetBankSizes(&good, sizes));
  // Bank 1 is 5160 bytes of kind 1 whichever the direction. Bank 0 is the coder's state plus a
  // 32-byte header, aligned to 32.
  EXPECT_EQ(5160, sizes[1].size);
  EXPECT_EQ(32, sizes[0].alignment);
  EXPECT_EQ(1, sizes[1].kind);
  int32_t decoderBytes = 0, encoderBytes = 0;
  G723GetDecoderStateSize(&decoderBytes);
  G723GetEncoderStateSize(&encoderBytes);
  EXPECT_EQ(decoderBytes + 32, sizes[0].size);
  const CodecOptions encoder = EncodeOptions();
  ASSERT_EQ(CodecNoError, Table().GetBankSizes(&encoder, sizes));
  EXPECT_EQ(encoderBytes + 32, sizes[0].size);
  EXPECT_EQ(5160, sizes[1].size);

  // An encoder's bank 0 must hold the encoder's larger record.
  Instance encoding(encoder);
  ASSERT_EQ(CodecNoError, encoding.status());
  CodecMemoryBank small[2] = { encoding.banks()[0], encoding.banks()[1] };
  small[0].size = decoderBytes + 32;
  // Bank 0 sized for the decoder is too small for the encoder's state, so Init refuses it.
  EXPECT_EQ(CodecNotInitialized, Table().Init(&encoder, small, &handle));
}

TEST(G723Adapter, OutputSizes)
{
  CodecOptions options = DecodeOptions();
  struct Case { int32_t direction; int32_t vad; int32_t rate; int32_t bytes; int32_t status; int32_t result; };
  // Decoding (direction 1) at 6300 needs 24 bytes for one 480-byte frame, so 23 is refused. With
  // VAD on, each input byte is counted as 480 output bytes: 24 gives 11520. Encoding (direction 0)
  // refuses anything under one 480-byte frame: 482 bytes at 5300 gives 40, two 20-byte frames.
  const Case cases[] = {
    { 1, 1, 6300, 24, CodecNoError, 24 * 480 },
    { 1, 0, 6300, 24, CodecNoError, 480 },
    { 1, 0, 5300, 39, CodecNoError, 480 },
    { 1, 0, 6300, 23, CodecNoOperation, 0 },
    { 1, 2, 6300, 24, CodecUnsupportedVADType, 0 },
    { 0, 0, 6300, 480, CodecNoError, 24 },
    { 0, 0, 5300, 482, CodecNoError, 40 },
    { 0, 0, 6300, 479, CodecNoOperation, 0 },
    { 2, 0, 6300, 960, CodecNoError, 960 },
    { 4, 0, 6300, 960, CodecNoOperation, 0 },
    { 1, 1, 6300, 0, CodecNoOperation, 0 },
    { 1, 1, 8000, 24, CodecUnsupportedBitRate, 0 },
    { 1, 1, 6300, INT32_MAX, CodecNoOperation, 0 },   // beyond 32 bits
  };
  for (const Case & c : cases) {
    options.direction = c.direction;
    options.modes.vad = c.vad;
    int32_t result = 0;
    EXPECT_EQ(c.status, Table().GetOutputSize(&options, c.rate, c.bytes, &result))
      << c.direction << " " << c.vad << " " << c.rate << " " << c.bytes;
    // Every refusal leaves the result at 0.
    EXPECT_EQ(c.result, result);
  }
}

// Decoding through the adapter gives the decoder's samples; a missing packet
// and a payload shorter than its type are lost frames; SID payloads consume 4
// bytes.
TEST(G723Adapter, DecodesFramesAndConcealsShortPayloads)
{
  const std::vector<uint8_t> stream =
    g723_test::ReadBytes(std::string(G723_PEER_REFERENCE) + "/speech.g723");
  const auto frames = g723_test::SplitFrames(stream);
  ASSERT_GE(frames.size(), 20u);
  Instance instance(DecodeOptions());
  ASSERT_EQ(CodecNoError, instance.status());
  g723_test::Decoder reference(true);
  std::vector<int16_t> got, expected;
  // Of the 20 frames, 3, 10 and 17 are cut to 10 bytes and 5, 12 and 19 are missing. The reference
  // decoder gets an empty frame for each of them.
  for (size_t i = 0; i < 20; ++i) {
    int32_t consumed = 0;
    std::vector<uint8_t> payload = frames[i];
    if (i % 7 == 3) {
      payload.resize(10);   // cut short: lost
      reference.Frame({}, expected);
    } else if (i % 7 == 5) {
      ASSERT_EQ(CodecNoError, instance.Decode(nullptr, got));
      reference.Frame({}, expected);
      continue;
    } else {
      reference.Frame(payload, expected);
    }
    ASSERT_EQ(CodecNoError, instance.Decode(&payload, got, &consumed));
    // A cut frame consumes just its 10 bytes, and each other frame consumes 24.
    EXPECT_EQ(i % 7 == 3 ? 10 : 24, consumed);
  }
  // The adapter's whole output, concealed frames included, equals the reference decoder's.
  EXPECT_EQ("", g723_test::FirstDifference(got, expected));

  // This payload is five bytes of SID type, and only 4 are consumed; the fifth is left unread.
  std::vector<uint8_t> sid = { 0x02, 0x12, 0x34, 0x56, 0xFF };
  int32_t consumed = 0;
  ASSERT_EQ(CodecNoError, instance.Decode(&sid, got, &consumed));
  EXPECT_EQ(4, consumed);
  const std::vector<uint8_t> empty;
  // Unlike a missing packet, an empty payload is passed as a record, and it still succeeds while
  // consuming nothing.
  EXPECT_EQ(CodecNoError, instance.Decode(&empty, got, &consumed));
  EXPECT_EQ(0, consumed);
}

TEST(G723Adapter, ControlSwitchesThePostFilterWithoutReset)
{
  CodecOptions options = DecodeOptions();
  Instance instance(options);
  CodecModes modes = options.modes;
  modes.postFilter = 0;
  EXPECT_EQ(CodecBadDataPointer, Table().Control(nullptr, instance.handle()));
  EXPECT_EQ(CodecInvalidHandler, Table().Control(&modes, nullptr));
  modes.vad = 3;
  // Control checks the modes before applying them, and VAD 3 is refused.
  EXPECT_EQ(CodecUnsupportedVADType, Table().Control(&modes, instance.handle()));
  modes.vad = 1;
  modes.bitRate = 1;
  // Reinit checks the rate, and 1 bit/s is refused.
  EXPECT_EQ(CodecUnsupportedBitRate, Table().Reinit(&modes, instance.handle()));
  modes.bitRate = 5300;
  ASSERT_EQ(CodecNoError, Table().Control(&modes, instance.handle()));
  // The decoder's state sits 32 bytes past the handle, after the header that GetBankSizes adds to
  // bank 0.
  const auto * decoder = reinterpret_cast<const G723DecoderState *>(static_cast<const uint8_t *>(instance.handle()) + 32);
  // Control cleared the post-filter flag in place, and the tag shows the state was not rebuilt.
  EXPECT_EQ(0, decoder->head.flags);
  EXPECT_EQ(G723DecoderTag, decoder->head.tag);
  modes.postFilter = 1;
  ASSERT_EQ(CodecNoError, Table().Reinit(&modes, instance.handle()));
  EXPECT_EQ(G723DecoderPostfilter, decoder->head.flags);

  int16_t samples[240];
  CodecSpeech speech = { samples, 480, 8000, 16, 1, 6300 };
  CodecBitstream bits = { samples, 0, 0, 6300 };
  // A decoder's handle refuses Encode even with good records.
  EXPECT_EQ(CodecNoOperation, Table().Encode(instance.handle(), &speech, &bits));
  EXPECT_EQ(CodecBadDataPointer, Table().Decode(instance.handle(), &bits, nullptr));
  EXPECT_EQ(CodecInvalidHandler, Table().Decode(nullptr, &bits, &speech));
}

// The adapter's frames are the encoder's own with the header's flags (VAD
// and high-pass filter by default), at the rate of each speech record; the
// header follows the record's rate without a reset.
TEST(G723Adapter, EncodesAtEachRecordsRateWithTheDefaultFlags)
{
  const std::vector<int16_t> input = g723_test::ReadSamples(std::string(G723_PEER_REFERENCE) + "/speech.raw");
  const size_t frames = 40;
  ASSERT_GE(input.size(), frames * 240);
  Instance instance(EncodeOptions());
  ASSERT_EQ(CodecNoError, instance.status());
  g723_test::Encoder reference(G723EncoderVad | G723EncoderHighPass);
  std::vector<uint8_t> ours, expected;
  for (size_t f = 0; f < frames; ++f) {
    // Frames 1, 4, …, 37 are at 6300 (13 frames) and the other 27 are at 5300, so the rate changes
    // between frames.
    const int32_t bitRate = f % 3 == 1 ? 6300 : 5300;
    ASSERT_EQ(CodecNoError, instance.Encode(&input[f * 240], bitRate, ours)) << f;
    reference.Frame(&input[f * 240], expected, bitRate == 6300 ? G723Rate63 : G723Rate53);
    CodecInfo info = {};
    // After each frame the header reports that frame's rate, with no Reinit.
    ASSERT_EQ(CodecNoError, Table().GetInfo(instance.handle(), &info));
    EXPECT_EQ(bitRate, info.options.modes.bitRate);
  }
  // The adapter's output matches the reference encoder's, which uses the VAD and high-pass flags.
  EXPECT_TRUE(ours == expected);
  // Both rates appear, and every frame decodes.
  const auto split = g723_test::SplitFrames(ours);
  EXPECT_EQ(frames, split.size());
  size_t low = 0, high = 0;
  for (const auto & frame : split) {
    low += frame.size() == 20;
    high += frame.size() == 24;
  }
  EXPECT_GT(low, 0u);
  EXPECT_GT(high, 0u);
  // Decoding all of it gives 240 samples for each of the 40 frames.
  EXPECT_EQ(frames * 240, g723_test::DecodeStream(ours, true).size());
}

TEST(G723Adapter, EncodeChecksInOrder)
{
  Instance encoder(EncodeOptions());
  Instance decoder(DecodeOptions());
  ASSERT_EQ(CodecNoError, encoder.status());
  int16_t samples[240] = {};
  uint8_t bytes[G723MaxFrameBytes];
  struct Case { const char * what; CodecHandle handle; bool speech; bool bits; CodecSpeech record; int32_t status; };
  const CodecSpeech good = { samples, 480, 8000, 16, 1, 5300 };
  CodecSpeech stereo = good, shortFrame = good, badRate = good, noData = good;
  stereo.channels = 2;
  shortFrame.bytes = 479;
  badRate.bitRate = 8000;
  noData.data = nullptr;
  noData.bitRate = 6300;
  // Rows run in check order: records, handle, channels, frame size, a decoder handle, bit rate,
  // and last the sample pointer.
  const Case cases[] = {
    { "no speech record", encoder.handle(), false, true, good, CodecBadDataPointer },
    { "no bitstream record", encoder.handle(), true, false, good, CodecBadDataPointer },
    { "no handle", nullptr, true, true, good, CodecInvalidHandler },
    { "stereo", encoder.handle(), true, true, stereo, CodecUnsupportedPCMType },
    { "479 bytes", encoder.handle(), true, true, shortFrame, CodecNoOperation },
    { "decoder handle", decoder.handle(), true, true, good, CodecNoOperation },
    { "8000 bit/s", encoder.handle(), true, true, badRate, CodecUnsupportedBitRate },
    { "no samples", encoder.handle(), true, true, noData, CodecNoOperation },
  };
  for (const Case & c : cases) {
    CodecSpeech speech = c.record;
    CodecBitstream bits = { bytes, 0, 0, 0 };
    EXPECT_EQ(c.status, Table().Encode(c.handle, c.speech ? &speech : nullptr, c.bits ? &bits : nullptr)) << c.what;
    // No refusal wrote any bytes.
    EXPECT_EQ(0, bits.bytes) << c.what;
  }
  // None of the refusals touched the header's rate.
  CodecInfo info = {};
  ASSERT_EQ(CodecNoError, Table().GetInfo(encoder.handle(), &info));
  // The good record asks for 5300, so a refusal that still applied its rate would show here in
  // place of 6300.
  EXPECT_EQ(6300, info.options.modes.bitRate);
}

// Control changes the running encoder's flags only; Reinit starts it again.
TEST(G723Adapter, ControlAndReinitOfAnEncoder)
{
  const std::vector<int16_t> input = g723_test::ReadSamples(std::string(G723_PEER_REFERENCE) + "/speech.raw");
  ASSERT_GE(input.size(), 30u * 240);
  Instance instance(EncodeOptions());
  g723_test::Encoder reference(G723EncoderVad | G723EncoderHighPass);
  std::vector<uint8_t> ours, expected;
  auto run = [&](size_t from, size_t to) {
    for (size_t f = from; f < to; ++f) {
      ASSERT_EQ(CodecNoError, instance.Encode(&input[f * 240], 6300, ours));
      reference.Frame(&input[f * 240], expected);
    }
  };
  run(0, 10);
  CodecModes modes = EncodeOptions().modes;
  modes.vad = 0;
  modes.highPassFilter = 0;
  ASSERT_EQ(CodecNoError, Table().Control(&modes, instance.handle()));
  // The reference gets the same flag change on its running state, so matching output shows that
  // Control kept the encoder's history.
  G723SetFlags(&reference.state()->head, 0);
  run(10, 20);
  EXPECT_TRUE(ours == expected);

  modes.vad = 1;
  modes.highPassFilter = 1;
  ASSERT_EQ(CodecNoError, Table().Reinit(&modes, instance.handle()));
  g723_test::Encoder fresh(G723EncoderVad | G723EncoderHighPass);
  std::vector<uint8_t> restarted;
  // Only the frames after Reinit are compared, and they must equal those of a newly made reference
  // encoder.
  ours.clear();
  for (size_t f = 20; f < 30; ++f) {
    ASSERT_EQ(CodecNoError, instance.Encode(&input[f * 240], 6300, ours));
    fresh.Frame(&input[f * 240], restarted);
  }
  EXPECT_TRUE(ours == restarted);
}

} // namespace
