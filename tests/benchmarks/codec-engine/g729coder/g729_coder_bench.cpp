// Times the G.729A coder in every slot this processor runs on speech read
// from standard input (16-bit little-endian samples at 8000 Hz): microseconds
// per 10 ms frame for encoding with the VAD off and on and for decoding.
// Prints "result <slot> <encode> <encodeVad> <decode>" per slot and writes
// each slot's decode of its VAD-off stream to <directory>/<slot>.raw, the
// directory being the first argument, for scripts/bench-g729.sh.
#include "../bench_timing.h"
#include "codec-engine/g729/coder/coder_state.h"
#include "codec-engine/g729/coder/decoder.h"
#include "codec-engine/g729/coder/encoder.h"

#include <fcntl.h>
#include <io.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

using namespace engine_bench;

namespace {

struct Frame
{
  int32_t type;
  uint8_t bytes[10];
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

// Both records of the coder with their scratch banks.
struct Coder
{
  std::vector<uint64_t> encoderMemory, decoderMemory, scratch;
  G729EncoderState * encoder;
  G729DecoderState * decoder;
  Coder()
  {
    int32_t size = 0;
    G729GetEncoderStateSize(1, &size);
    encoderMemory.resize(size / 8 + 1);
    G729GetDecoderStateSize(1, &size);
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
  Coder coder;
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
    const std::string path = std::string(argv[1]) + "\\" + SlotName(slot) + ".raw";
    FILE * out = fopen(path.c_str(), "wb");
    if (out) {
      fwrite(decoded.data(), sizeof decoded[0], decoded.size(), out);
      fclose(out);
    }
  }
  CpuSlot = 0;
  return 0;
}
