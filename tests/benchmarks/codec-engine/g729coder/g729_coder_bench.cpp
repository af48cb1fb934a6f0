// Times the G.729 coder in every slot this processor runs on speech read
// from standard input (16-bit little-endian samples at 8000 Hz), in
// microseconds per 10 ms frame. The reduced-complexity coder (kind 1):
// encoding with the VAD off and on and decoding, "result <slot> <encode>
// <encodeVad> <decode>". The full coder (kind 4, VAD off): encoding at 8, 6.4
// and 11.8 kbit/s and decoding each stream, "full <slot> <encode 8> <encode
// 6.4> <encode 11.8> <decode 8> <decode 6.4> <decode 11.8>". Into the
// directory of the first argument go each slot's decode of its kind-1 stream
// (<slot>.raw) and of its full streams (<slot>-<rate>.raw, rate 8000, 6400
// or 11800), and slot 0's 8 and 6.4 kbit/s streams as bare frames
// (full-8000.g729, full-6400.g729), for scripts/bench-g729.sh.
#include "../bench_timing.h"
#include "codec-engine/g729/codebook_search/codebook_search.h"
#include "codec-engine/g729/coder/coder_state.h"
#include "codec-engine/g729/coder/coder_steps.h"
#include "codec-engine/g729/coder/decoder.h"
#include "codec-engine/g729/coder/encoder.h"
#include "codec-engine/g729/synthesis/synthesis_filter.h"
#include "codec-engine/primitives/correlation.h"

#include <fcntl.h>
#include <io.h>
#include <stdint.h>
#include <stdio.h>

#include <functional>
#include <string>
#include <vector>

using namespace engine_bench;

namespace {

struct Frame
{
  int32_t type;
  uint8_t bytes[15];
};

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

// Both records of the coder of a kind with their scratch banks.
struct Coder
{
  std::vector<uint64_t> encoderMemory, decoderMemory, scratch;
  G729EncoderState * encoder;
  G729DecoderState * decoder;
  explicit Coder(int32_t kind)
  {
    int32_t size = 0;
    G729GetEncoderStateSize(kind, &size);
    encoderMemory.resize(size / 8 + 1);
    G729GetDecoderStateSize(kind, &size);
    decoderMemory.resize(size / 8 + 1);
    scratch.resize(G729ScratchBytes / 8 + 4);
    encoder = reinterpret_cast<G729EncoderState *>(encoderMemory.data());
    decoder = reinterpret_cast<G729DecoderState *>(decoderMemory.data());
    G729AttachScratch(encoder, scratch.data());
    G729AttachScratch(decoder, scratch.data());
  }
};

// The best of five passes over the speech, in microseconds per frame.
double MicrosecondsPerFrame(size_t frames, const std::function<void()> & restart,
                            const std::function<void(size_t)> & frame)
{
  double best = 1e30;
  for (int pass = 0; pass < 5; ++pass) {
    restart();
    const double start = Seconds();
    for (size_t f = 0; f < frames; ++f)
      frame(f);
    best = std::min(best, (Seconds() - start) / frames);
  }
  return best * 1e6;
}

// The steps of one subframe the coder adds to the analysis primitives, in
// nanoseconds per call: "step <slot> <name> <ns>".
void TimeSteps(int slot, const std::vector<int16_t> & speech)
{
  alignas(32) float x[240], r[13], h[40], d[40], rr[G729_CORR_MATRIX_SIZE], code[40], z[40];
  alignas(32) float a[11] = { 1.0f, -1.2f, 0.8f, -0.3f, 0.1f, 0.05f, -0.02f, 0.01f, 0.0f, 0.0f, 0.0f };
  const float zero[10] = {};
  for (int i = 0; i < 240; ++i)
    x[i] = speech[4000 + i];
  float unit[40] = { 1.0f };
  G729SynthesisFilter(a, 10, unit, h, 40, zero);
  CrossCorrF32(h, 40, x, 40, d, 40, 0);
  int32_t params[2];
  const float past[4] = { -14.0f, -14.0f, -14.0f, -14.0f };
  struct Step
  {
    const char * name;
    std::function<void()> call;
  };
  const Step steps[] = {
    { "autocorr240x13", [&] { AutoCorrF32(x, 240, r, 13); } },
    { "crosscorr40", [&] { CrossCorrF32(h, 40, x, 40, d, 40, 0); } },
    { "synthesis40", [&] { G729SynthesisFilter(a, 10, x, z, 40, zero); } },
    { "corrMatrix", [&] { G729CorrMatrix(h, rr); } },
    { "acelpSearchFast", [&] { G729CorrMatrix(h, rr); G729AcelpSearchFast(d, rr, code, params); } },
    { "predictCodeGain", [&] { G729PredictCodeGain(code, past); } },
  };
  for (const Step & step : steps)
    printf("step %s %s %.1f\n", SlotName(slot), step.name, NanosecondsPerCall(step.call));
}

void WriteFile(const std::string & path, const void * data, size_t bytes)
{
  FILE * out = fopen(path.c_str(), "wb");
  if (out) {
    fwrite(data, 1, bytes, out);
    fclose(out);
  }
}

// The full coder at each rate: encoding, then decoding what it encoded.
void TimeFullCoder(int slot, const std::vector<int16_t> & speech, const std::string & directory)
{
  const struct
  {
    int32_t mode, bitRate;
  } rates[] = { { 0, 8000 }, { 2, 6400 }, { 3, 11800 } };
  const size_t frames = speech.size() / 80;
  Coder coder(4);
  std::vector<Frame> stream(frames);
  std::vector<int16_t> decoded(speech.size());
  double encode[3], decode[3];
  for (int r = 0; r < 3; ++r) {
    encode[r] = MicrosecondsPerFrame(
      frames, [&] { G729EncoderInit(coder.encoder, 4, 0); },
      [&](size_t f) {
        G729EncodeFrame(coder.encoder, &speech[80 * f], stream[f].bytes, rates[r].mode, &stream[f].type);
      });
    decode[r] = MicrosecondsPerFrame(
      frames, [&] { G729DecoderInit(coder.decoder, 4); },
      [&](size_t f) { G729DecodeFrame(coder.decoder, stream[f].bytes, stream[f].type, &decoded[80 * f]); });
    const std::string name = directory + "\\" + SlotName(slot) + "-" + std::to_string(rates[r].bitRate);
    WriteFile(name + ".raw", decoded.data(), decoded.size() * sizeof decoded[0]);
    if (slot == 0 && rates[r].mode != 3) {
      std::vector<uint8_t> bare;
      for (const Frame & f : stream)
        bare.insert(bare.end(), f.bytes, f.bytes + (rates[r].mode == 2 ? 8 : 10));
      WriteFile(directory + "\\full-" + std::to_string(rates[r].bitRate) + ".g729", bare.data(), bare.size());
    }
  }
  printf("full %s %.2f %.2f %.2f %.2f %.2f %.2f\n", SlotName(slot), encode[0], encode[1], encode[2], decode[0],
         decode[1], decode[2]);
}

} // namespace

int main(int argc, char ** argv)
{
  if (argc != 2) {
    fprintf(stderr, "usage: codec_engine_g729_coder_bench DIRECTORY < speech.raw\n");
    return 2;
  }
  const std::vector<int16_t> speech = ReadSpeech();
  const size_t frames = speech.size() / 80;
  if (frames < 100) {
    fprintf(stderr, "expected at least one second of speech on standard input\n");
    return 1;
  }
  Coder coder(1);
  std::vector<Frame> stream(frames);
  std::vector<int16_t> decoded(speech.size());
  for (int slot = 0; slot < CpuSlotCount; ++slot) {
    if (!HostRunsSlot(slot))
      continue;
    CpuSlot = slot;
    double times[3];
    for (int vad = 1; vad >= 0; --vad) {
      times[1 - vad] = MicrosecondsPerFrame(
        frames, [&] { G729EncoderInit(coder.encoder, 1, vad); },
        [&](size_t f) { G729EncodeFrame(coder.encoder, &speech[80 * f], stream[f].bytes, 1, &stream[f].type); });
    }
    times[2] = MicrosecondsPerFrame(
      frames, [&] { G729DecoderInit(coder.decoder, 1); },
      [&](size_t f) { G729DecodeFrame(coder.decoder, stream[f].bytes, stream[f].type, &decoded[80 * f]); });
    printf("result %s %.2f %.2f %.2f\n", SlotName(slot), times[0], times[1], times[2]);
    TimeSteps(slot, speech);
    WriteFile(std::string(argv[1]) + "\\" + SlotName(slot) + ".raw", decoded.data(),
              decoded.size() * sizeof decoded[0]);
    TimeFullCoder(slot, speech, argv[1]);
  }
  CpuSlot = 0;
  return 0;
}
