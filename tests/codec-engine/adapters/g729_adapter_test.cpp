/*
 * Tests the G.729 adapters reached by name through the registry's function tables, "DSP_G729A_FP"
 * and "DSP_G729I_FP". Instance and FullInstance ask a table for bank sizes, back the banks with
 * vectors and call Init, so each test then works through one handle. Instance's Encode and Decode
 * fill in the speech and bitstream records, call the table and check the sizes the adapter reports
 * back. FullCoder runs the coder's own encoder and decoder on the same input, so the full
 * adapter's payloads and samples can be compared byte for byte. Refused frames are checked to
 * leave the output untouched and the decoder state as if they had never arrived.
 */
#include "codec-engine/adapters/adapter_registry.h"
#include "codec-engine/adapters/g729_adapter.h"
#include "codec-engine/g729/coder/bitstream.h"
#include "codec-engine/g729/coder/coder_state.h"
#include "codec-engine/g729/coder/decoder.h"
#include "codec-engine/g729/coder/encoder.h"
#include "codec-engine/g729/g729_streams.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <cmath>

#include <vector>

namespace {

// Every helper and test in the G.729A part reaches the adapter through this lookup by name.
const CodecFunctionTable & Table()
{
  return *CodecFindAdapter("DSP_G729A_FP");
}

// Starts from the defaults GetInfo reports for a null handle and overrides only direction and VAD;
// the tests pass 0 for an encoder and 1 for a decoder.
CodecOptions Options(int32_t direction, int32_t vad = 1)
{
  CodecInfo info = {};
  EXPECT_EQ(CodecNoError, Table().GetInfo(nullptr, &info));
  info.options.direction = direction;
  info.options.modes.vad = vad;
  return info.options;
}

// One instance in banks sized as the adapter asks.
class Instance
{
public:
  explicit Instance(const CodecOptions & options)
  {
    EXPECT_EQ(CodecNoError, Table().GetBankSizes(&options, banks_));
    for (int b = 0; b < 2; ++b) {
      // Each bank gets size/8 + 5 words: the extra 40 bytes cover up to 31 bytes lost to the
      // 32-byte rounding below, plus up to 7 bytes lost when size/8 rounds down.
      memory_[b].resize(static_cast<size_t>(banks_[b].size) / 8 + 5);
      // Rounds the address up to the next multiple of 32 by adding 31 and clearing the low five
      // bits.
      const uintptr_t at = (reinterpret_cast<uintptr_t>(memory_[b].data()) + 31) & ~uintptr_t(31);
      banks_[b].pointer = reinterpret_cast<void *>(at);
    }
    // The status is stored rather than asserted, so each test decides whether a failed Init is
    // fatal.
    status_ = Table().Init(&options, banks_, &handle_);
  }

  int32_t status() const { return status_; }
  CodecHandle handle() const { return handle_; }
  CodecMemoryBank * banks() { return banks_; }

  // Encodes 80 samples; the frame's type and bytes.
  int32_t Encode(const int16_t * pcm, g729_test::Frame & frame, int32_t pcmBytes = 160)
  {
    // Room for 15 bytes, the largest payload in fullRates.
    uint8_t out[15];
    // The adapter takes one frame of 160 bytes (80 samples) and reports that in speech.bytes even
    // when 320 are offered, as the encoding loop relies on; fewer than 160, such as 158, are
    // refused.
    CodecSpeech speech = { const_cast<int16_t *>(pcm), pcmBytes, 8000, 16, 1, 8000 };
    // Frame type -9 and bit rate 0 are placeholders the adapter must overwrite; the rate is
    // checked here and callers check the type's range.
    CodecBitstream bits = { out, 0, -9, 0 };
    const int32_t status = Table().Encode(handle_, &speech, &bits);
    if (status == CodecNoError) {
      EXPECT_EQ(160, speech.bytes);
      EXPECT_EQ(8000, bits.bitRate);
      frame.type = bits.frameType;
      // Only bits.bytes of the buffer are kept, so a frame of type 0 gives an empty payload.
      frame.bytes.assign(out, out + bits.bytes);
    }
    return status;
  }

  // Decodes one frame (null: a missing packet); appends 80 samples.
  int32_t Decode(const g729_test::Frame * frame, std::vector<int16_t> & out, int32_t * consumed = nullptr)
  {
    int16_t samples[80];
    CodecSpeech speech = { samples, 0, 0, 0, 0, 0 };
    CodecBitstream bits = { frame ? const_cast<uint8_t *>(frame->bytes.data()) : nullptr,
                            frame ? static_cast<int32_t>(frame->bytes.size()) : 0, frame ? frame->type : 0, 8000 };
    // An empty vector's data() may be null, so a zero-length frame gets this one-byte buffer and
    // still passes a non-null pointer; a missing packet is told apart by a null bitstream, not by
    // null data.
    static uint8_t empty[1];
    if (frame && frame->bytes.empty())
      bits.data = empty;
    // A null bitstream signals a lost packet; the adapter conceals it and still yields 80 samples.
    const int32_t status = Table().Decode(handle_, frame ? &bits : nullptr, &speech);
    if (status == CodecNoError) {
      EXPECT_EQ(160, speech.bytes);
      EXPECT_EQ(8000, speech.sampleRate);
      out.insert(out.end(), samples, samples + 80);
    }
    // Copied out even on failure, because the refusal checks expect a refused frame's length to
    // come back unchanged.
    if (consumed)
      *consumed = bits.bytes;
    return status;
  }

private:
  CodecMemoryBank banks_[2] = {};
  // uint64_t elements keep each buffer 8-byte aligned before the 32-byte rounding.
  std::vector<uint64_t> memory_[2];
  CodecHandle handle_ = nullptr;
  // Stays CodecNotInitialized until the constructor stores Init's result.
  int32_t status_ = CodecNotInitialized;
};

} // namespace

// With a null handle GetInfo gives the defaults (decoder direction, VAD on, post-filter off); with
// a handle it reports that instance's own direction and VAD.
TEST(G729AAdapter, NamesItselfAndReportsDefaultsOrItsSettings)
{
  CodecInfo info = {};
  EXPECT_EQ(CodecBadDataPointer, Table().GetInfo(nullptr, nullptr));
  ASSERT_EQ(CodecNoError, G729ACodecGetInfo(nullptr, &info));
  EXPECT_STREQ("DSP_G729A_FP", info.name);
  EXPECT_EQ(15, info.kind);
  EXPECT_EQ(1, info.bitRateCount);
  EXPECT_EQ(8000, info.bitRates[0]);
  EXPECT_EQ(160, info.options.pcmFrameBytes);
  EXPECT_EQ(6, info.options.modeCount);
  EXPECT_EQ(1, info.options.direction);
  EXPECT_EQ(1, info.options.modes.vad);
  EXPECT_EQ(0, info.options.modes.postFilter);
  Instance encoder(Options(0, 0));
  ASSERT_EQ(CodecNoError, encoder.status());
  ASSERT_EQ(CodecNoError, Table().GetInfo(encoder.handle(), &info));
  EXPECT_EQ(0, info.options.direction);
  EXPECT_EQ(0, info.options.modes.vad);
}

TEST(G729AAdapter, BankSizesAndInitChecksInOrder)
{
  CodecMemoryBank sizes[2] = {};
  // Direction 3 is one the adapter refuses with CodecNoOperation.
  CodecOptions encode = Options(0), decode = Options(1), rate = Options(1), other = Options(3);
  rate.modes.bitRate = 6400;
  // The checks run in order: null options first, then the bit rate, then the direction.
  EXPECT_EQ(CodecBadDataPointer, Table().GetBankSizes(nullptr, sizes));
  EXPECT_EQ(CodecUnsupportedBitRate, Table().GetBankSizes(&rate, sizes));
  EXPECT_EQ(CodecNoOperation, Table().GetBankSizes(&other, sizes));
  int32_t state = 0;
  ASSERT_EQ(CodecNoError, Table().GetBankSizes(&encode, sizes));
  G729GetEncoderStateSize(1, &state);
  // Bank 0 holds the coder state plus 16 bytes in front of it; the frame-count check in the VAD
  // test reads the encoder state at that 16-byte offset.
  EXPECT_EQ(state + 16, sizes[0].size);
  ASSERT_EQ(CodecNoError, Table().GetBankSizes(&decode, sizes));
  G729GetDecoderStateSize(1, &state);
  EXPECT_EQ(state + 16, sizes[0].size);
  EXPECT_EQ(14376, sizes[1].size);
  EXPECT_EQ(32, sizes[0].alignment);
  EXPECT_EQ(1, sizes[1].kind);

  Instance sized(decode);
  CodecMemoryBank * banks = sized.banks();
  CodecOptions badVad = decode, badPcm = decode;
  badVad.modes.vad = 2;
  badPcm.pcmFormat.bitsPerSample = 8;
  struct Case { const char * what; CodecOptions options; int bank0Size; bool bank1Null; int32_t status; };
  const Case cases[] = {
    { "bank 0 empty", decode, 0, false, CodecNotInitialized },
    { "bank 0 too small", decode, 100, false, CodecNotInitialized },
    { "bank 1 missing", decode, -1, true, CodecBadDataPointer },
    { "VAD 2", badVad, -1, false, CodecUnsupportedVADType },
    { "8 bits", badPcm, -1, false, CodecUnsupportedPCMType },
    { "6400 bit/s", rate, -1, false, CodecUnsupportedBitRate },
  };
  for (const Case & c : cases) {
    // Each case starts from a copy of working banks, so it changes one thing only and nothing
    // carries over.
    CodecMemoryBank copy[2] = { banks[0], banks[1] };
    if (c.bank0Size >= 0)
      copy[0].size = c.bank0Size;
    if (c.bank1Null)
      copy[1].pointer = nullptr;
    // The handle starts non-null, pointing at itself, so the result does not depend on a null
    // start value.
    CodecHandle handle = &handle;
    EXPECT_EQ(c.status, Table().Init(&c.options, copy, &handle)) << c.what;
  }
  CodecHandle handle = nullptr;
  // Null options or banks give CodecBadDataPointer; a null place for the handle gives
  // CodecInvalidHandler.
  EXPECT_EQ(CodecBadDataPointer, Table().Init(nullptr, banks, &handle));
  EXPECT_EQ(CodecBadDataPointer, Table().Init(&decode, nullptr, &handle));
  EXPECT_EQ(CodecInvalidHandler, Table().Init(&decode, banks, nullptr));
}

TEST(G729AAdapter, OutputSizes)
{
  int32_t bytes = 0;
  const CodecOptions encode = Options(0), decodeVad = Options(1, 1), decode = Options(1, 0), both = Options(2);
  // A decoder with VAD counts three frames per two input bytes: 10 bytes give 15 frames of 160
  // bytes.
  EXPECT_EQ(CodecNoError, Table().GetOutputSize(&decodeVad, 8000, 10, &bytes));
  EXPECT_EQ(15 * 160, bytes);
  // Without VAD each 10 input bytes are one frame: 20 bytes give 2 frames of 160 bytes.
  EXPECT_EQ(CodecNoError, Table().GetOutputSize(&decode, 8000, 20, &bytes));
  EXPECT_EQ(2 * 160, bytes);
  // 322 bytes of PCM are 2 frames and 2 bytes; the partial frame is counted, so 3 frames of 10
  // bytes.
  EXPECT_EQ(CodecNoError, Table().GetOutputSize(&encode, 8000, 161 * 2, &bytes));
  EXPECT_EQ(3 * 10, bytes);
  EXPECT_EQ(CodecNoError, Table().GetOutputSize(&both, 8000, 160, &bytes));
  EXPECT_EQ(160, bytes);
  // Less than one 160-byte frame, or nothing, is refused for an encoder.
  EXPECT_EQ(CodecNoOperation, Table().GetOutputSize(&encode, 8000, 100, &bytes));
  EXPECT_EQ(CodecNoOperation, Table().GetOutputSize(&encode, 8000, 0, &bytes));
  EXPECT_EQ(CodecUnsupportedBitRate, Table().GetOutputSize(&encode, 6400, 160, &bytes));
  EXPECT_EQ(CodecBadDataPointer, Table().GetOutputSize(nullptr, 8000, 160, &bytes));
  // Five bytes are less than one 10-byte frame for a decoder without VAD.
  EXPECT_EQ(CodecNoOperation, Table().GetOutputSize(&decode, 8000, 5, &bytes));
}

TEST(G729AAdapter, EncodesDecodesAndConceals)
{
  // At least 8000 samples, one second at 8 kHz, so the VAD has room to switch between speech and
  // silence.
  const std::vector<int16_t> pcm = g729_test::ReadPcm(g729_test::PeerDir() + "/paused.raw");
  ASSERT_GE(pcm.size(), 8000u);
  Instance encoder(Options(0, 1)), decoder(Options(1, 1));
  ASSERT_EQ(CodecNoError, encoder.status());
  ASSERT_EQ(CodecNoError, decoder.status());
  g729_test::Frame frame;
  std::vector<int16_t> out;
  // Null records are refused as bad pointers before any coding.
  EXPECT_EQ(CodecBadDataPointer, Table().Encode(decoder.handle(), nullptr, nullptr));
  EXPECT_EQ(CodecNoOperation, encoder.Encode(pcm.data(), frame, 158));
  EXPECT_EQ(CodecBadDataPointer, decoder.Encode(pcm.data(), frame));   // a decoder handle
  EXPECT_EQ(CodecBadDataPointer, Table().Decode(decoder.handle(), nullptr, nullptr));
  int types[4] = {};
  // Steps 80 samples at a time; 320 bytes are offered but the adapter takes 160.
  for (size_t at = 0; at + 80 <= pcm.size(); at += 80) {
    ASSERT_EQ(CodecNoError, encoder.Encode(pcm.data() + at, frame, 320));
    ASSERT_GE(frame.type, 0);
    ASSERT_LE(frame.type, 3);
    ++types[frame.type];
    // Speech frames of type 3 carry 10 bytes, type 1 frames 2 bytes and type 0 frames none.
    EXPECT_EQ(static_cast<size_t>(frame.type == 3 ? 10 : frame.type == 1 ? 2 : 0), frame.bytes.size());
    int32_t consumed = -1;
    ASSERT_EQ(CodecNoError, decoder.Decode(&frame, out, &consumed));
    EXPECT_EQ(static_cast<int32_t>(frame.bytes.size()), consumed);
  }
  // All three types must appear; type 2 is not expected from this encoder.
  EXPECT_GT(types[3], 0);
  EXPECT_GT(types[1], 0);
  EXPECT_GT(types[0], 0);
  // A missing packet is concealed; a short payload, an unknown type and the
  // frames of the other rates are refused, and nothing is written.
  EXPECT_EQ(CodecNoError, decoder.Decode(nullptr, out));
  const size_t before = out.size();
  // A type 3 frame one byte short, an unknown type 7, and an 8-byte type 2 frame that the full
  // adapter decodes at 6.4 kbit/s.
  for (const g729_test::Frame & bad : { g729_test::Frame{ 3, std::vector<uint8_t>(9, 0xFF) },
                                         g729_test::Frame{ 7, std::vector<uint8_t>(10, 0) },
                                         g729_test::Frame{ 2, std::vector<uint8_t>(8, 0) } }) {
    int32_t consumed = -1;
    EXPECT_EQ(CodecNoOperation, decoder.Decode(&bad, out, &consumed)) << bad.type;
    EXPECT_EQ(static_cast<int32_t>(bad.bytes.size()), consumed) << bad.type;
  }
  EXPECT_EQ(before, out.size());
  // A 10-byte type 3 payload declared at 6400 bit/s, a rate this adapter does not list.
  CodecBitstream bits = { nullptr, 0, 3, 6400 };
  int16_t samples[80];
  CodecSpeech speech = { samples, 0, 0, 0, 0, 0 };
  uint8_t payload[10] = {};
  bits.data = payload;
  EXPECT_EQ(CodecUnsupportedBitRate, Table().Decode(decoder.handle(), &bits, &speech));
  // The same bits given to the encoder handle are refused because it cannot decode.
  EXPECT_EQ(CodecNoOperation, Table().Decode(encoder.handle(), &bits, &speech));
}

TEST(G729AAdapter, ControlSwitchesTheVadWithoutReset)
{
  Instance encoder(Options(0, 0));
  CodecModes modes = Options(0, 1).modes;
  // With valid modes a null handle gives CodecInvalidHandler; null modes with a valid handle give
  // CodecBadDataPointer.
  EXPECT_EQ(CodecInvalidHandler, Table().Control(&modes, nullptr));
  EXPECT_EQ(CodecBadDataPointer, Table().Control(nullptr, encoder.handle()));
  modes.vad = 3;
  EXPECT_EQ(CodecUnsupportedVADType, Table().Control(&modes, encoder.handle()));
  modes.vad = 1;
  modes.bitRate = 11800;
  // Reinit checks the bit rate, and 11800 is not among this adapter's rates.
  EXPECT_EQ(CodecUnsupportedBitRate, Table().Reinit(&modes, encoder.handle()));
  modes.bitRate = 8000;
  // Silence after a few frames: with the VAD switched on, frames of types 0
  // and 1 follow without a restart.
  std::vector<int16_t> silence(80 * 20, 0);
  g729_test::Frame frame;
  for (int i = 0; i < 5; ++i)
    ASSERT_EQ(CodecNoError, encoder.Encode(silence.data() + 80 * i, frame));
  // VAD was off at Init, so even silence gives type 3 speech frames.
  EXPECT_EQ(3, frame.type);
  // The handle points at the start of bank 0, and the encoder state lies 16 bytes in.
  const auto * state = reinterpret_cast<const G729EncoderState *>(static_cast<const uint8_t *>(encoder.handle()) + 16);
  const int16_t counted = state->frameCount;
  // Control switches the VAD on without resetting the state, so the frame count is unchanged.
  ASSERT_EQ(CodecNoError, Table().Control(&modes, encoder.handle()));
  EXPECT_EQ(counted, state->frameCount);
  bool silent = false;
  for (int i = 5; i < 20; ++i) {
    ASSERT_EQ(CodecNoError, encoder.Encode(silence.data() + 80 * i, frame));
    silent = silent || frame.type < 3;
  }
  EXPECT_TRUE(silent);
  // Reinit restarts the coder, so the frame count goes back to 0.
  ASSERT_EQ(CodecNoError, Table().Reinit(&modes, encoder.handle()));
  EXPECT_EQ(0, state->frameCount);
}

namespace {

const CodecFunctionTable & FullTable()
{
  return *CodecFindAdapter("DSP_G729I_FP");
}

CodecOptions FullOptions(int32_t direction, int32_t bitRate, int32_t vad = 0)
{
  CodecInfo info = {};
  EXPECT_EQ(CodecNoError, FullTable().GetInfo(nullptr, &info));
  info.options.direction = direction;
  info.options.modes.bitRate = bitRate;
  info.options.modes.vad = vad;
  return info.options;
}

} // namespace

namespace {

// A full-kind coder driven directly, for what the adapter must match.
struct FullCoder
{
  // A single scratch buffer serves both encoder and decoder, which the tests call one after the
  // other.
  std::vector<uint64_t> encoderRecord, decoderRecord, scratch = std::vector<uint64_t>(G729ScratchBytes / 8 + 1);
  G729EncoderState * encoder;
  G729DecoderState * decoder;
  FullCoder()
  {
    int32_t size = 0;
    // Record sizes for kind 4; size/8 + 1 words round the byte count up to whole 8-byte words.
    G729GetEncoderStateSize(4, &size);
    encoderRecord.resize(size / 8 + 1);
    G729GetDecoderStateSize(4, &size);
    decoderRecord.resize(size / 8 + 1);
    encoder = reinterpret_cast<G729EncoderState *>(encoderRecord.data());
    decoder = reinterpret_cast<G729DecoderState *>(decoderRecord.data());
    G729AttachScratch(encoder, scratch.data());
    G729AttachScratch(decoder, scratch.data());
    G729EncoderInit(encoder, 4, 0);
    G729DecoderInit(decoder, 4);
  }
};

// An adapter instance of the full coder in banks sized as it asks.
struct FullInstance
{
  std::vector<uint64_t> memory[2];
  CodecHandle handle = nullptr;
  explicit FullInstance(const CodecOptions & options)
  {
    CodecMemoryBank banks[2] = {};
    EXPECT_EQ(CodecNoError, FullTable().GetBankSizes(&options, banks));
    for (int b = 0; b < 2; ++b) {
      // The banks take the vectors' data directly, with no rounding beyond the 8-byte alignment of
      // uint64_t.
      memory[b].resize(banks[b].size / 8 + 1);
      banks[b].pointer = memory[b].data();
    }
    EXPECT_EQ(CodecNoError, FullTable().Init(&options, banks, &handle));
  }
};

const struct
{
  // The adapter's bit rate, the coder mode G729EncodeFrame takes for it, the frame type it
  // produces and the payload length in bytes.
  int32_t bitRate, mode, type, bytes;
} fullRates[] = { { 11800, 3, 4, 15 }, { 8000, 0, 3, 10 }, { 6400, 2, 2, 8 } };

} // namespace

TEST(G729IAdapter, CodesEachRateInItsModeAndDecodesThemAll)
{
  CodecInfo info = {};
  ASSERT_EQ(CodecNoError, FullTable().GetInfo(nullptr, &info));
  EXPECT_STREQ("DSP_G729I_FP", info.name);
  EXPECT_EQ(15, info.kind);
  ASSERT_EQ(3, info.bitRateCount);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(fullRates[i].bitRate, info.bitRates[i]);
    int32_t bytes = 0;
    const CodecOptions encode = FullOptions(0, fullRates[i].bitRate);
    // 320 bytes of PCM are two 80-sample frames, so the expected size is twice the payload length.
    ASSERT_EQ(CodecNoError, FullTable().GetOutputSize(&encode, fullRates[i].bitRate, 320, &bytes));
    EXPECT_EQ(2 * fullRates[i].bytes, bytes);
  }

  // The rate changes from frame to frame, as a caller's speech records say:
  // the adapter's frames are the coder's at each rate's mode, and its decoder
  // gives the coder's samples for each.
  FullInstance encoder(FullOptions(0, 8000)), decoder(FullOptions(1, 8000));
  FullCoder coder;
  const std::vector<int16_t> pcm = g729_test::ReadPcm(g729_test::PeerDir() + "/speech.raw");
  ASSERT_GE(pcm.size(), 80u * 90);
  for (size_t f = 0; f < 90; ++f) {
    // The rate holds for five frames and then moves on: frames 0 to 4 at 11800, 5 to 9 at 8000, 10
    // to 14 at 6400, then again; 90 frames make six rounds.
    const auto & rate = fullRates[f / 5 % 3];
    uint8_t payload[15] = {}, expected[15] = {};
    // The last field asks for this frame's rate, overriding the 8000 given at Init.
    CodecSpeech speech = { const_cast<int16_t *>(pcm.data()) + 80 * f, 160, 8000, 16, 1, rate.bitRate };
    CodecBitstream bits = { payload, 0, 0, 0 };
    ASSERT_EQ(CodecNoError, FullTable().Encode(encoder.handle, &speech, &bits));
    ASSERT_EQ(rate.type, bits.frameType) << f;
    ASSERT_EQ(rate.bytes, bits.bytes) << f;
    EXPECT_EQ(rate.bitRate, bits.bitRate);
    int32_t type = 0;
    ASSERT_EQ(0, G729EncodeFrame(coder.encoder, pcm.data() + 80 * f, expected, rate.mode, &type));
    // All 15 bytes are compared; both buffers start zeroed, so bytes past a shorter frame must
    // stay zero in the adapter's output too.
    EXPECT_EQ(0, memcmp(expected, payload, sizeof payload)) << f;

    int16_t ours[80], theirs[80];
    CodecSpeech decoded = { ours, 0, 0, 0, 0, 0 };
    bits.bytes = 15;   // a longer payload: one frame is taken
    ASSERT_EQ(CodecNoError, FullTable().Decode(decoder.handle, &bits, &decoded));
    // bits.bytes comes back as the length of the one frame consumed, not the 15 offered.
    EXPECT_EQ(rate.bytes, bits.bytes);
    EXPECT_EQ(160, decoded.bytes);
    EXPECT_EQ(rate.bitRate, decoded.bitRate);
    // The reference decoder takes the type reported by the reference encoder.
    ASSERT_EQ(0, G729DecodeFrame(coder.decoder, payload, type, theirs));
    ASSERT_EQ(0, memcmp(ours, theirs, sizeof ours)) << f;
  }
}

// Frames the decoder cannot take as given are refused before the coder reads
// them: nothing is written, and the record decodes on as if they had not come.
TEST(G729IAdapter, RefusesFramesItCannotDecodeAndDecodesOn)
{
  const std::vector<int16_t> pcm = g729_test::ReadPcm(g729_test::PeerDir() + "/speech.raw");
  FullCoder coder;
  std::vector<std::vector<uint8_t>> payloads;
  std::vector<int32_t> types;
  for (size_t f = 0; f < 30; ++f) {
    uint8_t payload[15] = {};
    int32_t type = 0;
    // Starts 4000 samples in; f % 3 cycles the modes of 11800, 8000 and 6400 bit/s.
    ASSERT_EQ(0, G729EncodeFrame(coder.encoder, pcm.data() + 4000 + 80 * f, payload, fullRates[f % 3].mode, &type));
    payloads.emplace_back(payload, payload + 15);
    types.push_back(type);
  }
  struct Bad
  {
    const char * what;
    int32_t type, bytes, bitRate, status;
  };
  const Bad bad[] = {
    { "a rate not in the list", 3, 10, 7000, CodecUnsupportedBitRate },
    { "type 5", 5, 15, 8000, CodecNoOperation },
    { "type -2", -2, 15, 8000, CodecNoOperation },
    { "11.8 kbit/s frame of 14 bytes", 4, 14, 11800, CodecNoOperation },
    { "8 kbit/s frame of 9 bytes", 3, 9, 8000, CodecNoOperation },
    { "6.4 kbit/s frame of 7 bytes", 2, 7, 6400, CodecNoOperation },
    { "SID frame of 1 byte", 1, 1, 8000, CodecNoOperation },
  };
  FullInstance decoder(FullOptions(1, 8000));
  for (size_t f = 0; f < payloads.size(); ++f) {
    // The bad cases cycle with f % 7, so the 30 good frames follow each refusal several times.
    const Bad & b = bad[f % (sizeof bad / sizeof bad[0])];
    // Eight extra samples past the frame detect any write beyond 80 samples.
    int16_t out[80 + 8];
    for (int16_t & v : out)
      v = 0x5A5A;
    CodecSpeech speech = { out, 0, 0, 0, 0, 0 };
    uint8_t junk[15];
    memset(junk, 0xA5, sizeof junk);
    // The junk bytes are never meant to reach the coder.
    CodecBitstream refused = { junk, b.bytes, b.type, b.bitRate };
    EXPECT_EQ(b.status, FullTable().Decode(decoder.handle, &refused, &speech)) << b.what;
    EXPECT_EQ(b.bytes, refused.bytes) << b.what;
    EXPECT_EQ(0, speech.bytes) << b.what;
    for (int16_t v : out)
      ASSERT_EQ(0x5A5A, v) << b.what;

    // Maps the reference frame type back to the rate the adapter expects for it.
    const int32_t bitRate = types[f] == 4 ? 11800 : types[f] == 2 ? 6400 : 8000;
    CodecBitstream good = { payloads[f].data(), G729FrameBytes(types[f]), types[f], bitRate };
    ASSERT_EQ(CodecNoError, FullTable().Decode(decoder.handle, &good, &speech));
    int16_t expected[80];
    ASSERT_EQ(0, G729DecodeFrame(coder.decoder, payloads[f].data(), types[f], expected));
    // The reference decoder never saw the refused frames, so equal samples show the refusals left
    // the decoder state untouched.
    ASSERT_EQ(0, memcmp(expected, out, sizeof expected)) << f;
    for (int i = 80; i < 88; ++i)
      ASSERT_EQ(0x5A5A, out[i]);
  }
}
