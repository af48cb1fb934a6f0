// Times, on speech read from standard input (16-bit little-endian samples at
// 8000 Hz), in microseconds per 10 ms frame: the engine's G.726 encoding
// plus decoding at each rate in every slot this processor runs, through the
// "DSP_G726" adapter as the media path drives it, and the call layer's
// G.726 in the same program ("result <coder> <rate> <us>", the coder a
// slot's name or "CallLayer"); and the engine's G.729 encoder in mode 0
// (full search) and mode 1 (reduced search), VAD off, per slot
// ("g729 <slot> <mode 0 us> <mode 1 us>").
#include "../bench_timing.h"
#include "codec-engine/adapters/adapter_registry.h"
#include "codec-engine/g729/coder/coder_state.h"
#include "codec-engine/g729/coder/encoder.h"
#include "tel/codec/g726codec.h"

#include <fcntl.h>
#include <io.h>
#include <stdint.h>
#include <stdio.h>

#include <vector>

using namespace engine_bench;

namespace {

std::vector<int16_t> ReadSpeech()
{
  _setmode(_fileno(stdin), _O_BINARY);
  std::vector<int16_t> speech;
  int16_t block[4096];
  size_t got;
  while ((got = fread(block, sizeof block[0], 4096, stdin)) > 0)
    speech.insert(speech.end(), block, block + got);
  speech.resize(speech.size() / 80 * 80);
  return speech;
}

// An adapter instance in its own bank.
struct Instance
{
  std::vector<uint64_t> memory;
  CodecHandle handle = nullptr;

  Instance(const CodecFunctionTable & table, int32_t direction, int32_t bitRate)
  {
    CodecInfo info = {};
    table.GetInfo(nullptr, &info);
    info.options.direction = direction;
    info.options.law = 0;
    info.options.modes.bitRate = bitRate;
    CodecMemoryBank bank = {};
    table.GetBankSizes(&info.options, &bank);
    memory.resize(bank.size / 8 + 1);
    bank.pointer = memory.data();
    table.Init(&info.options, &bank, &handle);
  }
};

// The best of five passes, in microseconds per 80-sample frame.
template <class Pass>
double MicrosecondsPerFrame(size_t frames, Pass pass)
{
  double best = 1e30;
  for (int run = 0; run < 5; ++run) {
    const double start = Seconds();
    pass();
    best = std::min(best, (Seconds() - start) / frames);
  }
  return best * 1e6;
}

const int32_t bitRates[] = { 16000, 24000, 32000, 40000 };

double EngineFrame(const CodecFunctionTable & table, int32_t bitRate, const std::vector<int16_t> & speech)
{
  const size_t frames = speech.size() / 80;
  return MicrosecondsPerFrame(frames, [&] {
    Instance encoder(table, 0, bitRate), decoder(table, 1, bitRate);
    uint8_t payload[50];
    int16_t out[80];
    for (size_t f = 0; f < frames; ++f) {
      CodecSpeech in = { const_cast<int16_t *>(&speech[80 * f]), 160, 8000, 16, 1, bitRate };
      CodecBitstream bits = { payload, 0, 0, bitRate };
      table.Encode(encoder.handle, &in, &bits);
      CodecSpeech decoded = { out, 0, 0, 0, 0, 0 };
      table.Decode(decoder.handle, &bits, &decoded);
    }
  });
}

double CallLayerFrame(int32_t bitRate, const std::vector<int16_t> & speech)
{
  typedef int (*Coder)(int, int, G726State &);
  const Coder encoders[] = { G726_16_Encode, G726_24_Encode, G726_32_Encode, G726_40_Encode };
  const Coder decoders[] = { G726_16_Decode, G726_24_Decode, G726_32_Decode, G726_40_Decode };
  const int r = bitRate / 8000 - 2;
  volatile int sink = 0;
  return MicrosecondsPerFrame(speech.size() / 80, [&] {
    G726State encoder, decoder;
    G726InitState(encoder);
    G726InitState(decoder);
    for (int16_t sample : speech)
      sink = decoders[r](encoders[r](sample, G726_Linear, encoder), G726_Linear, decoder);
  });
}

// The G.729 encoder of a mode over the speech, restarted every pass.
double G729EncodeFrame(const std::vector<int16_t> & speech, int32_t mode)
{
  const int32_t kind = mode == 1 ? 1 : 4;
  int32_t size = 0;
  G729GetEncoderStateSize(kind, &size);
  std::vector<uint64_t> record(size / 8 + 1), scratch(G729ScratchBytes / 8 + 4);
  auto * state = reinterpret_cast<G729EncoderState *>(record.data());
  G729AttachScratch(state, scratch.data());
  const size_t frames = speech.size() / 80;
  return MicrosecondsPerFrame(frames, [&] {
    G729EncoderInit(state, kind, 0);
    uint8_t out[10];
    int32_t type = 0;
    for (size_t f = 0; f < frames; ++f)
      ::G729EncodeFrame(state, &speech[80 * f], out, mode, &type);
  });
}

} // namespace

int main()
{
  const std::vector<int16_t> speech = ReadSpeech();
  if (speech.size() < 8000) {
    fprintf(stderr, "expected at least one second of speech on standard input\n");
    return 1;
  }
  const CodecFunctionTable & table = *CodecFindAdapter("DSP_G726");
  for (int slot = 0; slot < CpuSlotCount; ++slot) {
    if (!HostRunsSlot(slot))
      continue;
    CpuSlot = slot;
    for (int32_t rate : bitRates)
      printf("result %s %d %.3f\n", SlotName(slot), rate, EngineFrame(table, rate, speech));
    printf("g729 %s %.3f %.3f\n", SlotName(slot), G729EncodeFrame(speech, 0), G729EncodeFrame(speech, 1));
  }
  CpuSlot = 0;
  for (int32_t rate : bitRates)
    printf("result CallLayer %d %.3f\n", rate, CallLayerFrame(rate, speech));
  return 0;
}
