// The codec engine's G.726 against spandsp's reference for the corpus: the
// same code words and decoded values at every rate, in every copy.
#include "codec-engine/adapters/adapter_registry.h"
#include "codec-engine/g726/g726.h"
#include "codec-engine/g726/g726_tables.h"
#include "tel/codec/codec_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Copy
{
  const char * name;
  int32_t (*encoderInit)(G726EncoderState *, int32_t);
  int32_t (*decoderInit)(G726DecoderState *, int32_t, int32_t);
  int32_t (*encode)(G726EncoderState *, const int16_t *, uint8_t *, int32_t);
  int32_t (*decode)(G726DecoderState *, const uint8_t *, int16_t *, int32_t);
};

#define ENGINE_G726_COPY(s) { #s, G726EncoderInit_##s, G726DecoderInit_##s, G726Encode_##s, G726Decode_##s }
const Copy Copies[] = { ENGINE_G726_COPY(Generic), ENGINE_G726_COPY(Sse2), ENGINE_G726_COPY(Sse3),
                        ENGINE_G726_COPY(Ssse3), ENGINE_G726_COPY(Sse41), ENGINE_G726_COPY(Avx) };

struct Law
{
  const char * name;
  int32_t outputLaw;
  const int16_t * expand;   // null for linear input
};

// The encoder sees 14-bit samples: the linear corpus shifted, or the G.711
// corpus expanded and shifted, as spandsp feeds its own coder.
std::vector<int16_t> EncoderInput(const std::string & signal, const Law & law)
{
  std::vector<int16_t> input;
  if (!law.expand) {
    for (short sample : CorpusSamples(signal))
      input.push_back(static_cast<int16_t>(sample >> 2));
  } else {
    for (BYTE code : ReadValues<BYTE>(ReferencePath("corpus-" + signal + "." + law.name)))
      input.push_back(static_cast<int16_t>(law.expand[code] >> 2));
  }
  return input;
}

TEST(EngineG726Spandsp, EveryCodeAndDecodedValueMatchesInEveryCopy)
{
  const Law laws[] = { { "linear", G726OutputLinear, nullptr },
                       { "ulaw", G726OutputMuLaw, MuLawExpandTable },
                       { "alaw", G726OutputALaw, ALawExpandTable } };
  const struct { const char * name; int32_t code; } rates[] = {
    { "16", G726Rate16k }, { "24", G726Rate24k }, { "32", G726Rate32k }, { "40", G726Rate40k } };
  for (const Law & law : laws)
    for (const char * signal : CorpusNames) {
      const std::vector<int16_t> input = EncoderInput(signal, law);
      ASSERT_FALSE(input.empty()) << signal << ": the fixture tel_codec_reference makes it";
      const int32_t n = static_cast<int32_t>(input.size());
      for (const auto & rate : rates) {
        const std::string base = std::string("g726-") + rate.name + "-" + law.name + "-" + signal;
        const std::vector<BYTE> codes = ReadValues<BYTE>(ReferencePath(base + ".codes"));
        ASSERT_EQ(input.size(), codes.size()) << base;
        std::vector<int> expected;
        if (!law.expand) {
          for (short sample : ReadValues<short>(ReferencePath(base + ".decoded")))
            expected.push_back(sample);
        } else {
          for (BYTE code : ReadValues<BYTE>(ReferencePath(base + ".decoded")))
            expected.push_back(code);
        }
        ASSERT_EQ(input.size(), expected.size()) << base;
        for (const Copy & copy : Copies) {
          SCOPED_TRACE(base + " " + copy.name);
          G726EncoderState enc;
          G726DecoderState dec;
          ASSERT_EQ(0, copy.encoderInit(&enc, rate.code));
          ASSERT_EQ(0, copy.decoderInit(&dec, rate.code, law.outputLaw));
          std::vector<uint8_t> ours(n);
          std::vector<int16_t> out(n);
          ASSERT_EQ(0, copy.encode(&enc, input.data(), ours.data(), n));
          ASSERT_EQ(0, copy.decode(&dec, codes.data(), out.data(), n));
          int mismatches = 0;
          for (int32_t i = 0; i < n; ++i) {
            if (ours[i] != codes[i] && mismatches++ < 3)
              ADD_FAILURE() << "code " << i << ": " << int(ours[i]) << " for " << int(codes[i]);
            // spandsp delivers 16-bit samples (4 sr, wrapping); ours are sr
            // limited to 14 bits.
            const int value = law.expand ? out[i] : out[i] * 4;
            const bool limited = !law.expand && (out[i] == 8191 || out[i] == -8192);
            if (value != expected[i] && !limited && mismatches++ < 3)
              ADD_FAILURE() << "sample " << i << ": " << value << " for " << expected[i];
          }
          ASSERT_EQ(0, mismatches);
        }
      }
    }
}

// The engine's G.711 compressors code the corpus as spandsp did. spandsp
// compresses a negative µ-law sample by its magnitude, the engine by its one's
// complement (-1..-4 give the negative zero code), so spandsp's code of x < 0
// is the engine's code of x - 1.
TEST(EngineG726Spandsp, G711CompressorsMatchTheCorpus)
{
  for (const char * signal : CorpusNames) {
    const std::vector<short> samples = CorpusSamples(signal);
    ASSERT_FALSE(samples.empty());
    const int32_t n = static_cast<int32_t>(samples.size());
    std::vector<int16_t> muInput(samples.begin(), samples.end());
    for (int16_t & x : muInput)
      if (x < 0 && x != -32768)
        --x;
    std::vector<uint8_t> mu(n), a(n);
    ASSERT_EQ(0, LinearToMuLaw_Generic(muInput.data(), mu.data(), n));
    ASSERT_EQ(0, LinearToALaw_Generic(samples.data(), a.data(), n));
    EXPECT_EQ(ReadValues<BYTE>(ReferencePath(std::string("corpus-") + signal + ".ulaw")), mu) << signal;
    EXPECT_EQ(ReadValues<BYTE>(ReferencePath(std::string("corpus-") + signal + ".alaw")), a) << signal;
  }
}

// The "DSP_G726" adapter on the linear corpus, frame by frame: its payloads
// carry spandsp's code words in RTP order, and decoding them gives spandsp's
// 16-bit samples (which wrap beyond 14 bits where ours stop at the limit).
TEST(EngineG726Spandsp, AdapterPayloadsCarryTheReferenceCodes)
{
  const CodecFunctionTable & table = *CodecFindAdapter("DSP_G726");
  const struct { const char * name; int32_t bitRate, bits; } rates[] = {
    { "16", 16000, 2 }, { "24", 24000, 3 }, { "32", 32000, 4 }, { "40", 40000, 5 } };
  for (const auto & rate : rates)
    for (const char * signal : { "speech", "sweep", "square" }) {
      const std::string base = std::string("g726-") + rate.name + "-linear-" + signal;
      SCOPED_TRACE(base);
      const std::vector<short> pcm = CorpusSamples(signal);
      const std::vector<BYTE> codes = ReadValues<BYTE>(ReferencePath(base + ".codes"));
      const std::vector<short> decoded = ReadValues<short>(ReferencePath(base + ".decoded"));
      ASSERT_EQ(pcm.size(), codes.size());
      ASSERT_EQ(pcm.size(), decoded.size());
      CodecHandle handles[2] = {};
      std::vector<uint64_t> memory[2];
      for (int direction = 0; direction < 2; ++direction) {
        CodecInfo info = {};
        ASSERT_EQ(CodecNoError, table.GetInfo(nullptr, &info));
        info.options.direction = direction;
        info.options.law = 0;
        info.options.modes.bitRate = rate.bitRate;
        CodecMemoryBank bank = {};
        ASSERT_EQ(CodecNoError, table.GetBankSizes(&info.options, &bank));
        memory[direction].resize(bank.size / 8 + 1);
        bank.pointer = memory[direction].data();
        ASSERT_EQ(CodecNoError, table.Init(&info.options, &bank, &handles[direction]));
      }
      for (size_t at = 0; at + 80 <= pcm.size(); at += 80) {
        uint8_t payload[50];
        int16_t out[80];
        CodecSpeech speech = { const_cast<short *>(pcm.data() + at), 160, 8000, 16, 1, rate.bitRate };
        CodecBitstream bits = { payload, 0, 0, rate.bitRate };
        ASSERT_EQ(CodecNoError, table.Encode(handles[0], &speech, &bits));
        ASSERT_EQ(10 * rate.bits, bits.bytes);
        // The payload read as a bit stream, lowest bits first.
        for (int i = 0; i < 80; ++i) {
          int code = 0;
          for (int b = 0; b < rate.bits; ++b) {
            const int bit = i * rate.bits + b;
            code |= ((payload[bit / 8] >> (bit % 8)) & 1) << b;
          }
          ASSERT_EQ(codes[at + i], code) << "sample " << at + i;
        }
        CodecSpeech samples = { out, 0, 0, 0, 0, 0 };
        ASSERT_EQ(CodecNoError, table.Decode(handles[1], &bits, &samples));
        ASSERT_EQ(160, samples.bytes);
        for (int i = 0; i < 80; ++i)
          if (out[i] != decoded[at + i]) {
            ASSERT_TRUE(out[i] == 32764 || out[i] == -32768) << "sample " << at + i << ": " << out[i];
          }
      }
    }
}

}  // namespace
