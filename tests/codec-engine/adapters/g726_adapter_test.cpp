/*
 * Tests the G.726 adapter through the table found under DSP_G726. The areas covered are reported
 * defaults, bank sizing and check order in Init, bit packing against the coder's code words, how
 * many whole groups Encode and Decode consume, round-trip quality, restarts on a rate change, lost
 * frames, refusals and output size estimates. Instance asserts a single bank, sizes it through
 * GetBankSizes and calls Init. Encode replaces the output vector, while Decode appends to it.
 */
#include "codec-engine/adapters/adapter_registry.h"
#include "codec-engine/adapters/g726_adapter.h"
#include "codec-engine/g726/g726.h"

#include <gtest/gtest.h>

#include <stdint.h>

#include <cmath>
#include <vector>

namespace {

const CodecFunctionTable & Table()
{
  return *CodecFindAdapter("DSP_G726");
}

CodecOptions Options(int32_t direction, int32_t bitRate, int32_t law = 0)
{
  CodecInfo info = {};
  EXPECT_EQ(CodecNoError, Table().GetInfo(nullptr, &info));
  info.options.direction = direction;
  info.options.law = law;
  info.options.modes.bitRate = bitRate;
  return info.options;
}

// One instance in a bank sized as the adapter asks.
class Instance
{
public:
  explicit Instance(const CodecOptions & options)
  {
    int32_t count = 0;
    EXPECT_EQ(CodecNoError, Table().GetBankCount(&options, &count));
    EXPECT_EQ(1, count);
    EXPECT_EQ(CodecNoError, Table().GetBankSizes(&options, &bank_));
    // One extra 64-bit word covers the bytes lost to the rounding-down division; the pointer is
    // used just as the vector gives it.
    memory_.resize(static_cast<size_t>(bank_.size) / 8 + 1);
    bank_.pointer = memory_.data();
    status_ = Table().Init(&options, &bank_, &handle_);
  }

  int32_t status() const { return status_; }
  CodecHandle handle() const { return handle_; }

  // Encodes pcmBytes of pcm; the status, with consumed and produced bytes.
  int32_t Encode(const int16_t * pcm, int32_t pcmBytes, int32_t bitRate, std::vector<uint8_t> & out,
                 int32_t & consumed)
  {
    uint8_t buffer[64] = {};
    CodecSpeech speech = { const_cast<int16_t *>(pcm), pcmBytes, 8000, 16, 1, bitRate };
    // The frame type goes in as -1 and must come back as 0.
    CodecBitstream bits = { buffer, 0, -1, 0 };
    const int32_t status = Table().Encode(handle_, &speech, &bits);
    // Consumed is read even when the call fails.
    consumed = speech.bytes;
    if (status == CodecNoError) {
      EXPECT_EQ(0, bits.frameType);
      EXPECT_EQ(bitRate, bits.bitRate);
      out.assign(buffer, buffer + bits.bytes);
    }
    return status;
  }

  // Decodes the payload (null: a lost frame); appends the samples produced.
  int32_t Decode(const std::vector<uint8_t> * payload, int32_t bitRate, std::vector<int16_t> & out,
                 int32_t & consumed)
  {
    int16_t samples[80];
    CodecSpeech speech = { samples, 0, 0, 0, 0, 0 };
    // An empty payload still gets a non-null pointer, so the adapter sees an empty payload rather
    // than a missing one. It is static so the pointer stays valid.
    static uint8_t none[1];
    CodecBitstream bits = { payload ? (payload->empty() ? none : const_cast<uint8_t *>(payload->data())) : nullptr,
                            payload ? static_cast<int32_t>(payload->size()) : 0, 0, bitRate };
    const int32_t status = Table().Decode(handle_, payload ? &bits : nullptr, &speech);
    consumed = bits.bytes;
    if (status == CodecNoError) {
      EXPECT_EQ(8000, speech.sampleRate);
      EXPECT_EQ(16, speech.bitsPerSample);
      // speech.bytes counts bytes, and each sample is two of them.
      out.insert(out.end(), samples, samples + speech.bytes / 2);
    }
    return status;
  }

private:
  CodecMemoryBank bank_ = {};
  std::vector<uint64_t> memory_;
  CodecHandle handle_ = nullptr;
  int32_t status_ = CodecNotInitialized;
};

std::vector<int16_t> Tone(int32_t n)
{
  std::vector<int16_t> pcm(n);
  for (int32_t i = 0; i < n; ++i)
    pcm[i] = static_cast<int16_t>(9000 * std::sin(i * 0.37) + 3000 * std::sin(i * 1.9));
  return pcm;
}

const int32_t Rates[] = { 16000, 24000, 32000, 40000 };
// Index r matches each rate to its code word width r + 2 bits: 16000/8000 is 2 bits, up to
// 40000/8000 which is 5.
const int32_t RateCodes[] = { G726Rate16k, G726Rate24k, G726Rate32k, G726Rate40k };

} // namespace

TEST(G726Adapter, NamesItselfAndReportsDefaultsOrItsSettings)
{
  CodecInfo info = {};
  EXPECT_EQ(CodecBadDataPointer, Table().GetInfo(nullptr, nullptr));
  ASSERT_EQ(CodecNoError, Table().GetInfo(nullptr, &info));
  EXPECT_STREQ("DSP_G726", info.name);
  // The defaults: kind 50, one PCM format and four rates from 40000 down to 16000. The direction
  // is decode, the law is 2, the rate is 16000 and a frame is 160 bytes (80 samples).
  EXPECT_EQ(50, info.kind);
  EXPECT_EQ(1, info.pcmFormatCount);
  ASSERT_EQ(4, info.bitRateCount);
  EXPECT_EQ(40000, info.bitRates[0]);
  EXPECT_EQ(16000, info.bitRates[3]);
  EXPECT_EQ(1, info.options.direction);
  EXPECT_EQ(2, info.options.law);
  EXPECT_EQ(16000, info.options.modes.bitRate);
  EXPECT_EQ(160, info.options.pcmFrameBytes);
  EXPECT_EQ(6, info.options.modeCount);
  Instance decoder(Options(1, 24000, 1));
  ASSERT_EQ(CodecNoError, decoder.status());
  ASSERT_EQ(CodecNoError, Table().GetInfo(decoder.handle(), &info));
  EXPECT_EQ(1, info.options.direction);
  EXPECT_EQ(1, info.options.law);
  EXPECT_EQ(24000, info.options.modes.bitRate);
}

TEST(G726Adapter, BankSizesAndInitChecksInOrder)
{
  int32_t encoderSize = 0, decoderSize = 0;
  G726GetEncoderStateSize(&encoderSize);
  G726GetDecoderStateSize(&decoderSize);
  CodecMemoryBank bank = {};
  const CodecOptions encode = Options(0, 32000);
  ASSERT_EQ(CodecNoError, Table().GetBankSizes(&encode, &bank));
  // The bank is the coder's state plus a 16-byte header, aligned to 32 and of kind 0.
  EXPECT_EQ(encoderSize + 16, bank.size);
  EXPECT_EQ(32, bank.alignment);
  EXPECT_EQ(0, bank.kind);
  const CodecOptions decode = Options(1, 32000);
  ASSERT_EQ(CodecNoError, Table().GetBankSizes(&decode, &bank));
  EXPECT_EQ(decoderSize + 16, bank.size);
  const CodecOptions both = Options(2, 32000);
  // Direction 2 cannot be sized into one bank, though GetOutputSize accepts it.
  EXPECT_EQ(CodecNoOperation, Table().GetBankSizes(&both, &bank));
  EXPECT_EQ(CodecBadDataPointer, Table().GetBankSizes(nullptr, &bank));

  std::vector<uint64_t> memory(64);
  CodecHandle handle = nullptr;
  struct Case
  {
    int32_t direction, vad, sampleRate, law, bitRate, bankSize;
    bool bankPointer, handleOut;
    int32_t status;
  };
  // Rows run in check order: bank pointer, bank size, handle output, VAD, sample rate, law (0 to
  // 2), rate, and last the direction. A bank of exactly encoderSize leaves no room for the 16-byte
  // header.
  const Case cases[] = {
    { 0, 0, 8000, 0, 32000, 256, false, true, CodecBadDataPointer },
    { 0, 0, 8000, 0, 32000, 0, true, true, CodecNotInitialized },
    { 0, 0, 8000, 0, 32000, encoderSize, true, true, CodecNotInitialized },   // no room for the header
    { 0, 0, 8000, 0, 32000, 256, true, false, CodecInvalidHandler },
    { 0, 1, 8000, 0, 32000, 256, true, true, CodecUnsupportedVADType },
    { 0, 0, 16000, 0, 32000, 256, true, true, CodecUnsupportedPCMType },
    { 1, 0, 8000, 3, 32000, 256, true, true, CodecValueOutOfRange },
    { 1, 0, 8000, -1, 32000, 256, true, true, CodecValueOutOfRange },
    { 1, 0, 8000, 0, 8000, 256, true, true, CodecUnsupportedBitRate },
    { 2, 0, 8000, 0, 32000, 256, true, true, CodecNoOperation },
    { 1, 0, 8000, 2, 40000, 256, true, true, CodecNoError },
  };
  for (const Case & c : cases) {
    CodecOptions o = Options(c.direction, c.bitRate, c.law);
    o.modes.vad = c.vad;
    o.pcmFormat.sampleRate = c.sampleRate;
    CodecMemoryBank b = { c.bankPointer ? memory.data() : nullptr, c.bankSize, 32, 0, 0 };
    // The handle is preset to a non-null value so that the null write on CodecNoOperation can be
    // observed.
    handle = &memory;
    EXPECT_EQ(c.status, Table().Init(&o, &b, c.handleOut ? &handle : nullptr)) << c.direction << " " << c.law;
    if (c.status == CodecNoOperation) {
      EXPECT_EQ(nullptr, handle);
    } else if (c.status == CodecNoError) {
      // On success the handle is the start of the bank itself.
      EXPECT_EQ(memory.data(), handle);
    }
  }
  const CodecOptions o = Options(0, 32000);
  EXPECT_EQ(CodecBadDataPointer, Table().Init(nullptr, &bank, &handle));
  EXPECT_EQ(CodecBadDataPointer, Table().Init(&o, nullptr, &handle));
}

// Code word k of each group of eight sits at bits k*b of the group's bytes
// read little-endian; the adapter's packing equals the coder's code words.
TEST(G726Adapter, EncodesAsTheCoderPackedInRtpOrder)
{
  const std::vector<int16_t> pcm = Tone(80);
  for (int r = 0; r < 4; ++r) {
    SCOPED_TRACE(Rates[r]);
    const int bits = r + 2;
    G726EncoderState coder;
    ASSERT_EQ(0, G726EncoderInit(&coder, RateCodes[r]));
    int16_t input[80];
    uint8_t codes[80];
    for (int i = 0; i < 80; ++i)
      input[i] = static_cast<int16_t>(pcm[i] >> 2);
    ASSERT_EQ(0, G726Encode(&coder, input, codes, 80));
    Instance encoder(Options(0, Rates[r]));
    ASSERT_EQ(CodecNoError, encoder.status());
    std::vector<uint8_t> packed;
    int32_t consumed = 0;
    ASSERT_EQ(CodecNoError, encoder.Encode(pcm.data(), 160, Rates[r], packed, consumed));
    EXPECT_EQ(160, consumed);
    // 80 code words of b bits fill 10b bytes, for example 30 bytes at 24000.
    ASSERT_EQ(static_cast<size_t>(10 * bits), packed.size());
    for (int i = 0; i < 80; ++i) {
      const int bit = i * bits;
      // Two bytes are read little-endian so that a code word crossing a byte boundary is read
      // whole. For i = 2 at 3 bits, bit 6 gives byte 0 shifted by 6, which holds bits 6 to 8; the
      // last byte has no byte after it.
      const unsigned pair = packed[bit / 8] | (bit / 8 + 1 < static_cast<int>(packed.size()) ? packed[bit / 8 + 1] << 8 : 0);
      ASSERT_EQ(codes[i], (pair >> (bit % 8)) & ((1u << bits) - 1)) << "code word " << i;
    }
  }
}

TEST(G726Adapter, PacksTheThirdCodeWordAt24kAcrossTheFirstByte)
{
  // Codes 0, 0, 7, 0, ...: bits 6-8 of the group.
  const uint8_t codes[8] = { 0, 0, 7, 0, 0, 0, 0, 0 };
  Instance decoder(Options(1, 24000, 2));
  ASSERT_EQ(CodecNoError, decoder.status());
  G726DecoderState coder;
  // Law 2 is compared against the coder's mu-law output.
  ASSERT_EQ(0, G726DecoderInit(&coder, G726Rate24k, G726OutputMuLaw));
  int16_t expected[8];
  ASSERT_EQ(0, G726Decode(&coder, codes, expected, 8));
  const std::vector<uint8_t> payload = { 0xC0, 0x01, 0x00 };
  std::vector<int16_t> out;
  int32_t consumed = 0;
  ASSERT_EQ(CodecNoError, decoder.Decode(&payload, 24000, out, consumed));
  // Three bytes make one 24000 group of eight 3-bit words, which decode to 8 samples.
  EXPECT_EQ(3, consumed);
  EXPECT_EQ(std::vector<int16_t>(expected, expected + 8), out);
}

TEST(G726Adapter, EncodeConsumesWholeGroupsUpToOneFrame)
{
  const std::vector<int16_t> pcm = Tone(200);
  struct Case
  {
    int32_t bitRate, offered, consumed, produced;
  };
  // Encode consumes whole groups of 8 samples (16 bytes) and at most one 160-byte frame. At 16000,
  // 40 bytes gives 32 consumed, which is 16 samples × 2 bits = 4 bytes. At 24000, 10 bytes is
  // under one group, so nothing is consumed but the call still succeeds, and 150 bytes gives 144
  // consumed and 27 bytes out.
  const Case cases[] = { { 32000, 160, 160, 40 }, { 32000, 400, 160, 40 }, { 16000, 40, 32, 4 },
                         { 40000, 40, 32, 10 },   { 24000, 10, 0, 0 },     { 24000, 150, 144, 27 } };
  for (const Case & c : cases) {
    Instance encoder(Options(0, c.bitRate));
    std::vector<uint8_t> out;
    int32_t consumed = -1;
    ASSERT_EQ(CodecNoError, encoder.Encode(pcm.data(), c.offered, c.bitRate, out, consumed)) << c.offered;
    EXPECT_EQ(c.consumed, consumed) << c.offered;
    EXPECT_EQ(static_cast<size_t>(c.produced), out.size()) << c.offered;
  }
  // Group by group gives what one frame gives: the coder simply carries on.
  Instance whole(Options(0, 24000)), pieces(Options(0, 24000));
  std::vector<uint8_t> frame, part, joined;
  int32_t consumed = 0;
  ASSERT_EQ(CodecNoError, whole.Encode(pcm.data(), 160, 24000, frame, consumed));
  // The pieces are 48, 48, 48 and 16 bytes (24 + 24 + 24 + 8 samples), each a whole number of
  // groups.
  for (int i = 0; i < 80; i += 24) {
    const int32_t bytes = i + 24 <= 80 ? 48 : 2 * (80 - i);
    ASSERT_EQ(CodecNoError, pieces.Encode(pcm.data() + i, bytes, 24000, part, consumed));
    joined.insert(joined.end(), part.begin(), part.end());
  }
  EXPECT_EQ(frame, joined);
}

TEST(G726Adapter, DecodeConsumesWholeGroupsUpToTenAndRoundTrips)
{
  struct Case
  {
    int32_t bitRate, given, consumed, produced;
  };
  // A group takes b bytes and Decode takes at most ten groups. At 32000, 41 bytes gives 40
  // consumed and 160 output bytes. At 24000, 7 bytes gives 6 consumed (two groups, 32 bytes), and
  // 60 bytes is capped at 30. At 40000, 2 bytes is under one group, so nothing is consumed.
  const Case cases[] = { { 32000, 41, 40, 160 }, { 24000, 7, 6, 32 }, { 40000, 2, 0, 0 }, { 24000, 60, 30, 160 } };
  for (const Case & c : cases) {
    Instance decoder(Options(1, c.bitRate));
    const std::vector<uint8_t> payload(c.given, 0x5A);
    std::vector<int16_t> out;
    int32_t consumed = -1;
    ASSERT_EQ(CodecNoError, decoder.Decode(&payload, c.bitRate, out, consumed)) << c.given;
    EXPECT_EQ(c.consumed, consumed) << c.given;
    EXPECT_EQ(static_cast<size_t>(c.produced / 2), out.size()) << c.given;
  }
  // Linear output comes back at the input's 16-bit scale.
  const std::vector<int16_t> pcm = Tone(800);
  for (int32_t rate : Rates) {
    Instance encoder(Options(0, rate)), decoder(Options(1, rate));
    std::vector<int16_t> out;
    for (int f = 0; f < 10; ++f) {
      std::vector<uint8_t> payload;
      int32_t consumed = 0;
      ASSERT_EQ(CodecNoError, encoder.Encode(pcm.data() + 80 * f, 160, rate, payload, consumed));
      ASSERT_EQ(CodecNoError, decoder.Decode(&payload, rate, out, consumed));
    }
    double signal = 0, noise = 0;
    // Signal-to-noise is measured over the second half only, with 15 dB required at 32000 and
    // 40000 and 6 dB below that.
    for (size_t i = 400; i < 800; ++i) {
      signal += double(pcm[i]) * pcm[i];
      noise += double(pcm[i] - out[i]) * (pcm[i] - out[i]);
    }
    EXPECT_GT(10 * std::log10(signal / noise), rate >= 32000 ? 15.0 : 6.0) << rate;
  }
}

TEST(G726Adapter, ARateChangeRestartsTheCoder)
{
  const std::vector<int16_t> pcm = Tone(160);
  Instance changed(Options(0, 32000)), fresh(Options(0, 16000));
  std::vector<uint8_t> a, b;
  int32_t consumed = 0;
  ASSERT_EQ(CodecNoError, changed.Encode(pcm.data(), 160, 32000, a, consumed));
  // Encode replaces its output, so a holds only this 16000 frame, which must equal a new encoder's
  // first frame.
  ASSERT_EQ(CodecNoError, changed.Encode(pcm.data() + 80, 160, 16000, a, consumed));
  ASSERT_EQ(CodecNoError, fresh.Encode(pcm.data() + 80, 160, 16000, b, consumed));
  EXPECT_EQ(b, a);
  EXPECT_EQ(CodecUnsupportedBitRate, changed.Encode(pcm.data(), 160, 8000, a, consumed));

  // The decoder too, keeping its law.
  Instance decoder(Options(1, 40000, 1)), freshDecoder(Options(1, 24000, 1));
  const std::vector<uint8_t> payload(30, 0x93);
  std::vector<int16_t> x, y;
  ASSERT_EQ(CodecNoError, decoder.Decode(&payload, 40000, x, consumed));
  // Decode appends, so the 40000 output is cleared before the comparison.
  x.clear();
  ASSERT_EQ(CodecNoError, decoder.Decode(&payload, 24000, x, consumed));
  ASSERT_EQ(CodecNoError, freshDecoder.Decode(&payload, 24000, y, consumed));
  EXPECT_EQ(y, x);

  // Reinit restarts at the new rate; Control only checks.
  CodecModes modes = Options(0, 16000).modes;
  // Control accepts the modes without changing the rate; only Reinit makes the reported rate
  // 16000.
  EXPECT_EQ(CodecNoError, Table().Control(&modes, decoder.handle()));
  EXPECT_EQ(CodecNoError, Table().Reinit(&modes, decoder.handle()));
  CodecInfo info = {};
  Table().GetInfo(decoder.handle(), &info);
  EXPECT_EQ(16000, info.options.modes.bitRate);
  modes.bitRate = 8000;
  EXPECT_EQ(CodecUnsupportedBitRate, Table().Reinit(&modes, decoder.handle()));
  EXPECT_EQ(CodecUnsupportedBitRate, Table().Control(&modes, decoder.handle()));
  EXPECT_EQ(CodecInvalidHandler, Table().Control(&modes, nullptr));
  EXPECT_EQ(CodecBadDataPointer, Table().Reinit(nullptr, decoder.handle()));
}

TEST(G726Adapter, LostFramesAndRefusedCalls)
{
  // A lost frame at 32 kbit/s from a fresh decoder: 80 code words 0 decode
  // like a payload of zero bytes.
  Instance lost(Options(1, 32000)), zeros(Options(1, 32000));
  std::vector<int16_t> a, b;
  int32_t consumed = 0;
  // A lost frame at 32000 decodes as 80 zero code words, the same as 40 zero bytes.
  ASSERT_EQ(CodecNoError, lost.Decode(nullptr, 32000, a, consumed));
  const std::vector<uint8_t> payload(40, 0);
  ASSERT_EQ(CodecNoError, zeros.Decode(&payload, 32000, b, consumed));
  EXPECT_EQ(b, a);
  ASSERT_EQ(80u, a.size());

  const std::vector<int16_t> pcm = Tone(80);
  Instance encoder(Options(0, 32000));
  std::vector<uint8_t> out;
  std::vector<int16_t> samples;
  // Zero bytes are refused, and so is decoding on an encoder's handle and encoding on a decoder's.
  EXPECT_EQ(CodecNoOperation, encoder.Encode(pcm.data(), 0, 32000, out, consumed));
  EXPECT_EQ(CodecNoOperation, encoder.Decode(&payload, 32000, samples, consumed));
  EXPECT_EQ(CodecNoOperation, lost.Encode(pcm.data(), 160, 32000, out, consumed));
  const std::vector<uint8_t> empty;
  // Unlike the G.723.1 adapter, an empty payload is refused here.
  EXPECT_EQ(CodecNoOperation, lost.Decode(&empty, 32000, samples, consumed));
  EXPECT_EQ(CodecUnsupportedBitRate, lost.Decode(&payload, 6400, samples, consumed));
  CodecSpeech speech = { const_cast<int16_t *>(pcm.data()), 160, 8000, 8, 1, 32000 };
  uint8_t bytes[40];
  CodecBitstream bits = { bytes, 0, 0, 32000 };
  // 8-bit PCM is refused.
  EXPECT_EQ(CodecUnsupportedPCMType, Table().Encode(encoder.handle(), &speech, &bits));
  speech.bitsPerSample = 16;
  EXPECT_EQ(CodecInvalidHandler, Table().Encode(nullptr, &speech, &bits));
  EXPECT_EQ(CodecBadDataPointer, Table().Encode(encoder.handle(), nullptr, &bits));
  EXPECT_EQ(CodecBadDataPointer, Table().Decode(lost.handle(), &bits, nullptr));
  EXPECT_EQ(CodecInvalidHandler, Table().Decode(nullptr, &bits, &speech));
}

TEST(G726Adapter, OutputSizes)
{
  struct Case
  {
    int32_t direction, vad, bitRate, input, status, output;
  };
  // Encoding refuses less than one 160-byte frame, and 161 bytes at 16000 gives 20, one frame of
  // 80 2-bit words. 162 bytes gives 40. Decoding at 40000 needs 50 bytes per frame, so 100 bytes
  // gives 320 and 49 is refused.
  const Case cases[] = {
    { 0, 0, 32000, 100, CodecNoOperation, 0 }, { 0, 0, 16000, 161, CodecNoError, 20 },
    { 0, 0, 16000, 162, CodecNoError, 40 },    { 1, 0, 40000, 100, CodecNoError, 320 },
    { 1, 0, 40000, 49, CodecNoOperation, 0 },  { 2, 0, 24000, 162, CodecNoError, 320 },
    { 3, 0, 24000, 160, CodecNoOperation, 0 }, { 0, 1, 24000, 160, CodecUnsupportedVADType, 0 },
    { 0, 0, 8000, 160, CodecUnsupportedBitRate, 0 }, { 0, 0, 32000, 0, CodecNoOperation, 0 },
  };
  for (const Case & c : cases) {
    CodecOptions o = Options(c.direction, c.bitRate);
    o.modes.vad = c.vad;
    int32_t out = 0;
    EXPECT_EQ(c.status, Table().GetOutputSize(&o, c.bitRate, c.input, &out)) << c.direction << " " << c.input;
    // Every refusal leaves the output at 0.
    EXPECT_EQ(c.output, out) << c.direction << " " << c.input;
  }
  int32_t out = 0;
  const CodecOptions o = Options(0, 32000);
  EXPECT_EQ(CodecBadDataPointer, Table().GetOutputSize(nullptr, 32000, 160, &out));
  EXPECT_EQ(CodecBadDataPointer, Table().GetOutputSize(&o, 32000, 160, nullptr));
}
