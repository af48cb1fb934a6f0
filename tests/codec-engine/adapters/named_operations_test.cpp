// The adapters' and the canceller's operations under their own names: the
// tables hold exactly them, and each answers when called directly.
#include "codec-engine/adapters/adapter_registry.h"
#include "codec-engine/adapters/g723_adapter.h"
#include "codec-engine/adapters/g726_adapter.h"
#include "codec-engine/adapters/g729_adapter.h"
#include "codec-engine/echo/canceller/canceller_table.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <vector>

TEST(NamedOperations, TheG723TableHoldsItsNamedOperations)
{
  const CodecFunctionTable & t = G723CodecTable;
  // The registry returns the address of G723CodecTable itself, not a copy.
  EXPECT_EQ(&t, CodecFindAdapter("DSP_G723.1"));
  EXPECT_EQ(t.GetInfo, &G723CodecGetInfo);
  EXPECT_EQ(t.GetBankSizes, &G723CodecGetBankSizes);
  EXPECT_EQ(t.Init, &G723CodecInit);
  EXPECT_EQ(t.Reinit, &G723CodecReinit);
  EXPECT_EQ(t.Control, &G723CodecControl);
  EXPECT_EQ(t.Encode, &G723CodecEncode);
  EXPECT_EQ(t.Decode, &G723CodecDecode);
  EXPECT_EQ(t.GetOutputSize, &G723CodecGetOutputSize);
}

TEST(NamedOperations, TheG723OperationsCalledDirectly)
{
  CodecInfo info = {};
  ASSERT_EQ(CodecNoError, G723CodecGetInfo(nullptr, &info));
  CodecOptions options = info.options;
  options.direction = 0;
  CodecMemoryBank banks[2] = {};
  ASSERT_EQ(CodecNoError, G723CodecGetBankSizes(&options, banks));
  std::vector<uint64_t> memory[2];
  for (int b = 0; b < 2; ++b) {
    // Same sizing as Instance: five extra words cover the 32-byte rounding of the pointer.
    memory[b].resize(static_cast<size_t>(banks[b].size) / 8 + 5);
    banks[b].pointer = reinterpret_cast<void *>((reinterpret_cast<uintptr_t>(memory[b].data()) + 31) & ~uintptr_t(31));
  }
  CodecHandle handle = nullptr;
  ASSERT_EQ(CodecNoError, G723CodecInit(&options, banks, &handle));
  // Reinit and Control accept the unchanged modes the instance was initialised with.
  EXPECT_EQ(CodecNoError, G723CodecReinit(&options.modes, handle));
  EXPECT_EQ(CodecNoError, G723CodecControl(&options.modes, handle));
  int16_t samples[240];
  for (int n = 0; n < 240; ++n)
    samples[n] = static_cast<int16_t>((n % 40 - 20) * 300);
  uint8_t frame[24] = {};
  // 482 bytes are 240 samples plus 2 bytes; the encoder takes one 240-sample frame.
  CodecSpeech speech = { samples, 480 + 2, 8000, 16, 1, 6300 };
  CodecBitstream bits = { frame, 0, 5, 0 };
  EXPECT_EQ(CodecNoError, G723CodecEncode(handle, &speech, &bits));
  EXPECT_GT(bits.bytes, 0);
  int32_t out = 0;
  // 480 bytes of PCM, one 240-sample frame, give 24 bytes at 6300 bit/s.
  EXPECT_EQ(CodecNoError, G723CodecGetOutputSize(&options, 6300, 480, &out));
  EXPECT_EQ(24, out);

  CodecInfo decodeInfo = {};
  ASSERT_EQ(CodecNoError, G723CodecGetInfo(nullptr, &decodeInfo));
  CodecOptions decode = decodeInfo.options;
  CodecHandle decoder = nullptr;
  // The decoder is initialised in the encoder's banks; the encoder handle is not used after this.
  ASSERT_EQ(CodecNoError, G723CodecInit(&decode, banks, &decoder));
  // The encoder's output bits become the decoder's input, declared at 6300 bit/s.
  bits.bitRate = 6300;
  CodecSpeech pcm = { samples, 0, 0, 0, 0, 0 };
  EXPECT_EQ(CodecNoError, G723CodecDecode(decoder, &bits, &pcm));
  // One frame decodes to 240 samples of 2 bytes.
  EXPECT_EQ(480, pcm.bytes);
}

TEST(NamedOperations, OutputSizesAfterTheChecks)
{
  CodecOptions options = {};
  int32_t out = 0;
  // G.726: 10 ms frames; 40 bytes a frame at 32 kbit/s.
  options.direction = 0;
  // 322 PCM bytes count as 3 frames, the partial one included: 3 × 40 = 120.
  ASSERT_EQ(CodecNoError, G726OutputSize(&options, 40, 161 * 2, &out));
  EXPECT_EQ(3 * 40, out);
  options.direction = 1;
  // 81 input bytes hold 2 whole 40-byte frames, each decoding to 160 bytes; the leftover byte is
  // not counted.
  ASSERT_EQ(CodecNoError, G726OutputSize(&options, 40, 81, &out));
  EXPECT_EQ(2 * 160, out);
  EXPECT_EQ(CodecNoOperation, G726OutputSize(&options, 40, 39, &out));
  options.modes.vad = 1;
  // Any VAD setting other than 0 is refused for G.726.
  EXPECT_EQ(CodecUnsupportedVADType, G726OutputSize(&options, 40, 80, &out));
  // G.729: 10-byte frames of 80 samples; with VAD a decoder counts three
  // frames per two input bytes.
  options = CodecOptions();
  // Zeroed options mean an encoder: 322 bytes give 3 frames of 10 bytes.
  ASSERT_EQ(CodecNoError, G729OutputSize(&options, 10, 161 * 2, &out));
  EXPECT_EQ(30, out);
  options.direction = 1;
  // 25 bytes hold 2 whole 10-byte frames.
  ASSERT_EQ(CodecNoError, G729OutputSize(&options, 10, 25, &out));
  EXPECT_EQ(2 * 160, out);
  options.modes.vad = 1;
  // With VAD, 4 bytes count as 6 frames of 160 bytes.
  ASSERT_EQ(CodecNoError, G729OutputSize(&options, 10, 4, &out));
  EXPECT_EQ(6 * 160, out);
}

TEST(NamedOperations, TheCancellerTableHoldsItsNamedOperations)
{
  const EcFunctionTable & t = *EcCancellerTable();
  EXPECT_EQ(t.EcGetInfoSize, &EcGetInfoSize);
  EXPECT_EQ(t.EcGetInfo, &EcGetInfo);
  EXPECT_EQ(t.EcGetBankCount, &EcGetBankCount);
  EXPECT_EQ(t.EcGetBankSizes, &EcGetBankSizes);
  EXPECT_EQ(t.EcInit, &EcInit);
  EXPECT_EQ(t.EcReinit, &EcReinit);
  EXPECT_EQ(t.EcControl, &EcControl);
  EXPECT_EQ(t.EcProcessFrame, &EcProcessFrame);
}

TEST(NamedOperations, TheCancellerOperationsCalledDirectly)
{
  int32_t size = 0;
  ASSERT_EQ(EcNoError, EcGetInfoSize(&size));
  EXPECT_EQ(80, size);
  EcInfo info = {};
  ASSERT_EQ(EcNoError, EcGetInfo(nullptr, &info));
  EcConfig config = info.config;
  int32_t count = 0;
  ASSERT_EQ(EcNoError, EcGetBankCount(&config, &count));
  EXPECT_EQ(4, count);
  EcMemoryBank banks[4] = {};
  ASSERT_EQ(EcNoError, EcGetBankSizes(&config, banks));
  std::vector<std::vector<uint8_t>> storage;
  for (EcMemoryBank & bank : banks) {
    // Each bank gets 32 extra bytes so its pointer can be rounded up to a 32-byte boundary.
    storage.emplace_back(static_cast<size_t>(bank.size) + 32);
    bank.pointer = reinterpret_cast<void *>((reinterpret_cast<uintptr_t>(storage.back().data()) + 31) & ~uintptr_t(31));
  }
  EcHandle handle = nullptr;
  ASSERT_EQ(EcNoError, EcInit(&config, banks, &handle));
  int16_t nearEnd[80], farEnd[80], out[80];
  for (int n = 0; n < 80; ++n) {
    farEnd[n] = static_cast<int16_t>((n % 16 - 8) * 500);
    // The near end is the far end scaled to a quarter, a plain echo for one 80-sample frame.
    nearEnd[n] = static_cast<int16_t>(farEnd[n] / 4);
  }
  EXPECT_EQ(EcNoError, EcProcessFrame(handle, nearEnd, farEnd, out));
  EXPECT_EQ(EcNoError, EcReinit(&config, handle));
  EXPECT_EQ(EcNoError, EcControl(&config, handle));
}
