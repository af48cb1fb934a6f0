#include "codec-engine/adapters/adapter_registry.h"
#include "codec-engine/adapters/g729_adapter.h"
#include "codec-engine/g729/coder/coder_state.h"
#include "codec-engine/g729/coder/encoder.h"
#include "codec-engine/g729/g729_streams.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <cmath>

#include <vector>

namespace {

const CodecFunctionTable & Table()
{
  return *CodecFindAdapter("DSP_G729A_FP");
}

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
      memory_[b].resize(static_cast<size_t>(banks_[b].size) / 8 + 5);
      const uintptr_t at = (reinterpret_cast<uintptr_t>(memory_[b].data()) + 31) & ~uintptr_t(31);
      banks_[b].pointer = reinterpret_cast<void *>(at);
    }
    status_ = Table().Init(&options, banks_, &handle_);
  }

  int32_t status() const { return status_; }
  CodecHandle handle() const { return handle_; }
  CodecMemoryBank * banks() { return banks_; }

  // Encodes 80 samples; the frame's type and bytes.
  int32_t Encode(const int16_t * pcm, g729_test::Frame & frame, int32_t pcmBytes = 160)
  {
    uint8_t out[15];
    CodecSpeech speech = { const_cast<int16_t *>(pcm), pcmBytes, 8000, 16, 1, 8000 };
    CodecBitstream bits = { out, 0, -9, 0 };
    const int32_t status = Table().Encode(handle_, &speech, &bits);
    if (status == CodecNoError) {
      EXPECT_EQ(160, speech.bytes);
      EXPECT_EQ(8000, bits.bitRate);
      frame.type = bits.frameType;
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
    static uint8_t empty[1];
    if (frame && frame->bytes.empty())
      bits.data = empty;
    const int32_t status = Table().Decode(handle_, frame ? &bits : nullptr, &speech);
    if (status == CodecNoError) {
      EXPECT_EQ(160, speech.bytes);
      EXPECT_EQ(8000, speech.sampleRate);
      out.insert(out.end(), samples, samples + 80);
    }
    if (consumed)
      *consumed = bits.bytes;
    return status;
  }

private:
  CodecMemoryBank banks_[2] = {};
  std::vector<uint64_t> memory_[2];
  CodecHandle handle_ = nullptr;
  int32_t status_ = CodecNotInitialized;
};

} // namespace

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
  CodecOptions encode = Options(0), decode = Options(1), rate = Options(1), other = Options(3);
  rate.modes.bitRate = 6400;
  EXPECT_EQ(CodecBadDataPointer, Table().GetBankSizes(nullptr, sizes));
  EXPECT_EQ(CodecUnsupportedBitRate, Table().GetBankSizes(&rate, sizes));
  EXPECT_EQ(CodecNoOperation, Table().GetBankSizes(&other, sizes));
  int32_t state = 0;
  ASSERT_EQ(CodecNoError, Table().GetBankSizes(&encode, sizes));
  G729GetEncoderStateSize(1, &state);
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
    CodecMemoryBank copy[2] = { banks[0], banks[1] };
    if (c.bank0Size >= 0)
      copy[0].size = c.bank0Size;
    if (c.bank1Null)
      copy[1].pointer = nullptr;
    CodecHandle handle = &handle;
    EXPECT_EQ(c.status, Table().Init(&c.options, copy, &handle)) << c.what;
  }
  CodecHandle handle = nullptr;
  EXPECT_EQ(CodecBadDataPointer, Table().Init(nullptr, banks, &handle));
  EXPECT_EQ(CodecBadDataPointer, Table().Init(&decode, nullptr, &handle));
  EXPECT_EQ(CodecInvalidHandler, Table().Init(&decode, banks, nullptr));
}

TEST(G729AAdapter, OutputSizes)
{
  int32_t bytes = 0;
  const CodecOptions encode = Options(0), decodeVad = Options(1, 1), decode = Options(1, 0), both = Options(2);
  EXPECT_EQ(CodecNoError, Table().GetOutputSize(&decodeVad, 8000, 10, &bytes));
  EXPECT_EQ(15 * 160, bytes);
  EXPECT_EQ(CodecNoError, Table().GetOutputSize(&decode, 8000, 20, &bytes));
  EXPECT_EQ(2 * 160, bytes);
  EXPECT_EQ(CodecNoError, Table().GetOutputSize(&encode, 8000, 161 * 2, &bytes));
  EXPECT_EQ(3 * 10, bytes);
  EXPECT_EQ(CodecNoError, Table().GetOutputSize(&both, 8000, 160, &bytes));
  EXPECT_EQ(160, bytes);
  EXPECT_EQ(CodecNoOperation, Table().GetOutputSize(&encode, 8000, 100, &bytes));
  EXPECT_EQ(CodecNoOperation, Table().GetOutputSize(&encode, 8000, 0, &bytes));
  EXPECT_EQ(CodecUnsupportedBitRate, Table().GetOutputSize(&encode, 6400, 160, &bytes));
  EXPECT_EQ(CodecBadDataPointer, Table().GetOutputSize(nullptr, 8000, 160, &bytes));
  EXPECT_EQ(CodecNoOperation, Table().GetOutputSize(&decode, 8000, 5, &bytes));
}

TEST(G729AAdapter, EncodesDecodesAndConceals)
{
  const std::vector<int16_t> pcm = g729_test::ReadPcm(g729_test::PeerDir() + "/paused.raw");
  ASSERT_GE(pcm.size(), 8000u);
  Instance encoder(Options(0, 1)), decoder(Options(1, 1));
  ASSERT_EQ(CodecNoError, encoder.status());
  ASSERT_EQ(CodecNoError, decoder.status());
  g729_test::Frame frame;
  std::vector<int16_t> out;
  EXPECT_EQ(CodecBadDataPointer, Table().Encode(decoder.handle(), nullptr, nullptr));
  EXPECT_EQ(CodecNoOperation, encoder.Encode(pcm.data(), frame, 158));
  EXPECT_EQ(CodecBadDataPointer, decoder.Encode(pcm.data(), frame));   // a decoder handle
  EXPECT_EQ(CodecBadDataPointer, Table().Decode(decoder.handle(), nullptr, nullptr));
  int types[4] = {};
  for (size_t at = 0; at + 80 <= pcm.size(); at += 80) {
    ASSERT_EQ(CodecNoError, encoder.Encode(pcm.data() + at, frame, 320));
    ASSERT_GE(frame.type, 0);
    ASSERT_LE(frame.type, 3);
    ++types[frame.type];
    EXPECT_EQ(static_cast<size_t>(frame.type == 3 ? 10 : frame.type == 1 ? 2 : 0), frame.bytes.size());
    int32_t consumed = -1;
    ASSERT_EQ(CodecNoError, decoder.Decode(&frame, out, &consumed));
    EXPECT_EQ(static_cast<int32_t>(frame.bytes.size()), consumed);
  }
  EXPECT_GT(types[3], 0);
  EXPECT_GT(types[1], 0);
  EXPECT_GT(types[0], 0);
  // A missing packet, a short payload and an unknown type are concealed.
  EXPECT_EQ(CodecNoError, decoder.Decode(nullptr, out));
  g729_test::Frame shortFrame{ 3, std::vector<uint8_t>(9, 0xFF) }, unknown{ 7, std::vector<uint8_t>(10, 0) };
  int32_t consumed = -1;
  EXPECT_EQ(CodecNoError, decoder.Decode(&shortFrame, out, &consumed));
  EXPECT_EQ(9, consumed);
  EXPECT_EQ(CodecNoError, decoder.Decode(&unknown, out));
  // Frame types of the other rates are refused by the reduced-complexity
  // decoder, which writes nothing.
  g729_test::Frame lowRate{ 2, std::vector<uint8_t>(8, 0) };
  const size_t before = out.size();
  EXPECT_EQ(CodecNoOperation, decoder.Decode(&lowRate, out));
  EXPECT_EQ(before, out.size());
  CodecBitstream bits = { nullptr, 0, 3, 6400 };
  int16_t samples[80];
  CodecSpeech speech = { samples, 0, 0, 0, 0, 0 };
  uint8_t payload[10] = {};
  bits.data = payload;
  EXPECT_EQ(CodecUnsupportedBitRate, Table().Decode(decoder.handle(), &bits, &speech));
  EXPECT_EQ(CodecNoOperation, Table().Decode(encoder.handle(), &bits, &speech));
}

TEST(G729AAdapter, ControlSwitchesTheVadWithoutReset)
{
  Instance encoder(Options(0, 0));
  CodecModes modes = Options(0, 1).modes;
  EXPECT_EQ(CodecInvalidHandler, Table().Control(&modes, nullptr));
  EXPECT_EQ(CodecBadDataPointer, Table().Control(nullptr, encoder.handle()));
  modes.vad = 3;
  EXPECT_EQ(CodecUnsupportedVADType, Table().Control(&modes, encoder.handle()));
  modes.vad = 1;
  modes.bitRate = 11800;
  EXPECT_EQ(CodecUnsupportedBitRate, Table().Reinit(&modes, encoder.handle()));
  modes.bitRate = 8000;
  // Silence after a few frames: with the VAD switched on, frames of types 0
  // and 1 follow without a restart.
  std::vector<int16_t> silence(80 * 20, 0);
  g729_test::Frame frame;
  for (int i = 0; i < 5; ++i)
    ASSERT_EQ(CodecNoError, encoder.Encode(silence.data() + 80 * i, frame));
  EXPECT_EQ(3, frame.type);
  const auto * state = reinterpret_cast<const G729EncoderState *>(static_cast<const uint8_t *>(encoder.handle()) + 16);
  const int16_t counted = state->frameCount;
  ASSERT_EQ(CodecNoError, Table().Control(&modes, encoder.handle()));
  EXPECT_EQ(counted, state->frameCount);
  bool silent = false;
  for (int i = 5; i < 20; ++i) {
    ASSERT_EQ(CodecNoError, encoder.Encode(silence.data() + 80 * i, frame));
    silent = silent || frame.type < 3;
  }
  EXPECT_TRUE(silent);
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

TEST(G729IAdapter, ListsItsRatesAndEncodesTheFullSearchAt8000)
{
  CodecInfo info = {};
  ASSERT_EQ(CodecNoError, FullTable().GetInfo(nullptr, &info));
  EXPECT_STREQ("DSP_G729I_FP", info.name);
  EXPECT_EQ(15, info.kind);
  ASSERT_EQ(3, info.bitRateCount);
  EXPECT_EQ(11800, info.bitRates[0]);
  EXPECT_EQ(8000, info.bitRates[1]);
  EXPECT_EQ(6400, info.bitRates[2]);

  const CodecOptions options = FullOptions(0, 8000);
  CodecMemoryBank banks[2] = {};
  ASSERT_EQ(CodecNoError, FullTable().GetBankSizes(&options, banks));
  std::vector<uint64_t> memory[2];
  for (int b = 0; b < 2; ++b) {
    memory[b].resize(banks[b].size / 8 + 1);
    banks[b].pointer = memory[b].data();
  }
  CodecHandle handle = nullptr;
  ASSERT_EQ(CodecNoError, FullTable().Init(&options, banks, &handle));

  // The same frames as the coder's mode 0 on a kind-4 record.
  int32_t size = 0;
  G729GetEncoderStateSize(4, &size);
  std::vector<uint64_t> record(size / 8 + 1), scratch(G729ScratchBytes / 8 + 1);
  auto * coder = reinterpret_cast<G729EncoderState *>(record.data());
  G729AttachScratch(coder, scratch.data());
  ASSERT_EQ(0, G729EncoderInit(coder, 4, 0));
  std::vector<int16_t> pcm(800);
  for (size_t i = 0; i < pcm.size(); ++i)
    pcm[i] = static_cast<int16_t>(6000 * std::sin(0.05 * i) + 2000 * std::sin(0.9 * i));
  for (size_t f = 0; f < 10; ++f) {
    uint8_t payload[15] = {}, expected[10] = {};
    CodecSpeech speech = { pcm.data() + 80 * f, 160, 8000, 16, 1, 8000 };
    CodecBitstream bits = { payload, 0, 0, 8000 };
    ASSERT_EQ(CodecNoError, FullTable().Encode(handle, &speech, &bits));
    EXPECT_EQ(3, bits.frameType);
    ASSERT_EQ(10, bits.bytes);
    int32_t type = 0;
    ASSERT_EQ(0, G729EncodeFrame(coder, pcm.data() + 80 * f, expected, 0, &type));
    EXPECT_EQ(0, memcmp(expected, payload, 10)) << f;
  }
}

TEST(G729IAdapter, RefusesTheRatesWithoutTablesAndDecoding)
{
  CodecMemoryBank banks[2] = {};
  for (int32_t rate : { 6400, 11800 }) {
    const CodecOptions options = FullOptions(0, rate);
    EXPECT_EQ(CodecUnsupportedBitRate, FullTable().GetBankSizes(&options, banks)) << rate;
    int32_t out = 0;
    EXPECT_EQ(CodecUnsupportedBitRate, FullTable().GetOutputSize(&options, rate, 160, &out)) << rate;
  }
  const CodecOptions encode = FullOptions(0, 8000);
  ASSERT_EQ(CodecNoError, FullTable().GetBankSizes(&encode, banks));
  std::vector<uint64_t> memory[2];
  for (int b = 0; b < 2; ++b) {
    memory[b].resize(banks[b].size / 8 + 1);
    banks[b].pointer = memory[b].data();
  }
  CodecOptions wrongRate = encode;
  wrongRate.modes.bitRate = 6400;
  CodecHandle handle = nullptr;
  EXPECT_EQ(CodecUnsupportedBitRate, FullTable().Init(&wrongRate, banks, &handle));
  ASSERT_EQ(CodecNoError, FullTable().Init(&encode, banks, &handle));
  CodecModes modes = encode.modes;
  modes.bitRate = 11800;
  EXPECT_EQ(CodecUnsupportedBitRate, FullTable().Reinit(&modes, handle));
  EXPECT_EQ(CodecUnsupportedBitRate, FullTable().Control(&modes, handle));
  int16_t pcm[80] = {};
  uint8_t payload[15];
  CodecSpeech speech = { pcm, 160, 8000, 16, 1, 6400 };
  CodecBitstream bits = { payload, 0, 0, 6400 };
  EXPECT_EQ(CodecUnsupportedBitRate, FullTable().Encode(handle, &speech, &bits));

  // No decoders: the post-filter of the full kinds lacks its tables.
  const CodecOptions decode = FullOptions(1, 8000);
  CodecMemoryBank sizes[2] = {};
  EXPECT_EQ(CodecNoOperation, FullTable().GetBankSizes(&decode, sizes));
  handle = &memory;
  EXPECT_EQ(CodecNoOperation, FullTable().Init(&decode, banks, &handle));
  EXPECT_EQ(nullptr, handle);
}
