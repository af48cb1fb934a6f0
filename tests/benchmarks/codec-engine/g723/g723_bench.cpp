// Times the G.723.1 decoder on a stream of frames in every slot this
// processor runs, with the post-filter on and off: microseconds per 30 ms
// frame. Prints "result <pf|nopf> <slot> <us>" lines for scripts/bench-g723.sh.
// Given the speech as well, times the encoder on it ("result enc <slot>
// <us>" at 6.3 kbit/s, enc53, encvad, enc53vad), each frame encoded and
// decoded again at 6.3 kbit/s with the post-filter ("result codec <slot>
// <us>"), and prints the segmental SNR of our encode and of the stream's,
// both through our decoder ("snr ours|stream <dB>").
#include "../bench_timing.h"
#include "codec-engine/g723/bitstream.h"
#include "codec-engine/g723/decoder.h"
#include "codec-engine/g723/encoder.h"

#include <math.h>

#include <stdint.h>
#include <stdio.h>

#include <vector>

using namespace engine_bench;

namespace {

bool ReadFile(const char * path, std::vector<uint8_t> & bytes)
{
  FILE * file = fopen(path, "rb");
  if (!file) {
    perror(path);
    return false;
  }
  for (int c; (c = fgetc(file)) != EOF;)
    bytes.push_back(static_cast<uint8_t>(c));
  fclose(file);
  return true;
}

// Mean per-frame SNR (each limited to -10..35 dB) of decoded, 60 samples
// behind, against speech; quiet frames left out.
double SegmentalSnr(const std::vector<int16_t> & speech, const std::vector<int16_t> & decoded)
{
  const size_t delay = 60;
  double sum = 0;
  int frames = 0;
  for (size_t at = 0; at + G723FrameLength + delay <= decoded.size() && at + G723FrameLength <= speech.size();
       at += G723FrameLength) {
    double signal = 0, noise = 0;
    for (size_t i = at; i < at + G723FrameLength; ++i) {
      const double d = speech[i] - decoded[i + delay];
      signal += static_cast<double>(speech[i]) * speech[i];
      noise += d * d;
    }
    if (signal < 1e4 * G723FrameLength)
      continue;
    const double snr = noise > 0 ? 10 * log10(signal / noise) : 35;
    sum += snr < -10 ? -10 : snr > 35 ? 35 : snr;
    ++frames;
  }
  return frames ? sum / frames : 0;
}

std::vector<int16_t> Decode(G723DecoderState * state, const std::vector<uint8_t> & stream)
{
  std::vector<int16_t> out;
  int16_t frame[G723FrameLength];
  G723DecoderInit(state, 0);
  for (size_t at = 0; at + static_cast<size_t>(G723FrameBytes(stream[at])) <= stream.size();
       at += static_cast<size_t>(G723FrameBytes(stream[at]))) {
    G723DecodeFrame(state, stream.data() + at, 0, frame);
    out.insert(out.end(), frame, frame + G723FrameLength);
  }
  return out;
}

// Encoder timings per slot and the SNR beside them.
void BenchEncoder(const std::vector<uint8_t> & raw, const std::vector<uint8_t> & peerStream, void * scratch,
                  G723DecoderState * decoder)
{
  std::vector<int16_t> speech(raw.size() / 2);
  for (size_t i = 0; i < speech.size(); ++i)
    speech[i] = static_cast<int16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
  const size_t frames = speech.size() / G723FrameLength;
  int32_t size = 0;
  G723GetEncoderStateSize(&size);
  std::vector<uint64_t> record(static_cast<size_t>(size) / 8 + 1);
  auto * state = reinterpret_cast<G723EncoderState *>(record.data());
  G723EncoderAttachScratch(state, scratch);
  std::vector<uint8_t> ours(frames * G723MaxFrameBytes);
  printf("# G.723.1 encoder, us per 30 ms frame, %zu frames: enc 6.3 kbit/s, enc53 5.3 kbit/s, vad with the "
         "detector\n", frames);
  struct Mode
  {
    const char * name;
    int16_t rate;
    int32_t flags;
  };
  // The 6.3 kbit/s encode runs last: its frames are measured for SNR below.
  const Mode modes[] = { { "enc53", G723Rate53, G723EncoderHighPass },
                         { "encvad", G723Rate63, G723EncoderHighPass | G723EncoderVad },
                         { "enc53vad", G723Rate53, G723EncoderHighPass | G723EncoderVad },
                         { "enc", G723Rate63, G723EncoderHighPass } };
  for (const Mode & mode : modes)
    for (int slot = 0; slot < CpuSlotCount; ++slot) {
      if (!HostRunsSlot(slot))
        continue;
      CpuSlot = slot;
      const double ns = NanosecondsPerCall([&] {
        G723EncoderInit(state, mode.flags);
        for (size_t f = 0; f < frames; ++f)
          G723EncodeFrame(state, speech.data() + f * G723FrameLength, mode.rate, ours.data() + f * G723MaxFrameBytes);
      }, 5, 0.05);
      printf("result %s %s %.2f\n", mode.name, SlotName(slot), ns / 1000.0 / frames);
    }
  // A whole coder: every frame encoded and decoded again, as a call does.
  std::vector<uint64_t> encoderScratch(G723ScratchBytes / 8 + 1);
  G723EncoderAttachScratch(state, encoderScratch.data());
  int16_t decoded[G723FrameLength];
  uint8_t bytes[G723MaxFrameBytes];
  for (int slot = 0; slot < CpuSlotCount; ++slot) {
    if (!HostRunsSlot(slot))
      continue;
    CpuSlot = slot;
    const double ns = NanosecondsPerCall([&] {
      G723EncoderInit(state, G723EncoderHighPass);
      G723DecoderInit(decoder, G723DecoderPostfilter);
      for (size_t f = 0; f < frames; ++f) {
        G723EncodeFrame(state, speech.data() + f * G723FrameLength, G723Rate63, bytes);
        G723DecodeFrame(decoder, bytes, 0, decoded);
      }
    }, 5, 0.05);
    printf("result codec %s %.2f\n", SlotName(slot), ns / 1000.0 / frames);
  }
  CpuSlot = 0;
  printf("snr ours %.2f\n", SegmentalSnr(speech, Decode(decoder, ours)));
  printf("snr stream %.2f\n", SegmentalSnr(speech, Decode(decoder, peerStream)));
}

} // namespace

int main(int argc, char ** argv)
{
  if (argc != 2 && argc != 3) {
    fprintf(stderr, "usage: codec_engine_g723_bench STREAM.g723 [SPEECH.raw]\n");
    return 2;
  }
  std::vector<uint8_t> stream, raw;
  if (!ReadFile(argv[1], stream) || (argc == 3 && !ReadFile(argv[2], raw)))
    return 1;
  std::vector<size_t> starts;
  for (size_t at = 0; at < stream.size(); at += static_cast<size_t>(G723FrameBytes(stream[at])))
    starts.push_back(at);
  if (starts.empty() || starts.back() + static_cast<size_t>(G723FrameBytes(stream[starts.back()])) > stream.size())
    starts.pop_back();

  std::vector<uint64_t> record(sizeof(G723DecoderState) / 8 + 1);
  std::vector<uint64_t> scratch(G723ScratchBytes / 8 + 1);
  auto * state = reinterpret_cast<G723DecoderState *>(record.data());
  G723DecoderAttachScratch(state, scratch.data());
  int16_t out[G723FrameLength];

  printf("# G.723.1 decoder, us per 30 ms frame (%s build), %zu frames\n", sizeof(void *) == 4 ? "32-bit" : "64-bit",
         starts.size());
  for (int slot = 0; slot < CpuSlotCount; ++slot) {
    if (!HostRunsSlot(slot)) {
      printf("# slot %d (%s) not run: the processor lacks its instructions\n", slot, SlotName(slot));
      continue;
    }
    CpuSlot = slot;
    for (int postfilter : { 1, 0 }) {
      const double ns = NanosecondsPerCall([&] {
        G723DecoderInit(state, postfilter);
        for (size_t at : starts)
          G723DecodeFrame(state, stream.data() + at, 0, out);
      }, 5, 0.05);
      printf("result %s %s %.2f\n", postfilter ? "pf" : "nopf", SlotName(slot), ns / 1000.0 / starts.size());
    }
  }
  if (argc == 3)
    BenchEncoder(raw, stream, scratch.data(), state);
  return 0;
}
