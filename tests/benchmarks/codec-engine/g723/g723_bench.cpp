// Times the G.723.1 decoder on a stream of frames in every slot this
// processor runs, with the post-filter on and off: microseconds per 30 ms
// frame. Prints "result <pf|nopf> <slot> <us>" lines for scripts/bench-g723.sh.
#include "../bench_timing.h"
#include "codec-engine/g723/bitstream.h"
#include "codec-engine/g723/decoder.h"

#include <stdint.h>
#include <stdio.h>

#include <vector>

using namespace engine_bench;

int main(int argc, char ** argv)
{
  if (argc != 2) {
    fprintf(stderr, "usage: codec_engine_g723_bench STREAM.g723\n");
    return 2;
  }
  FILE * file = fopen(argv[1], "rb");
  if (!file) {
    perror(argv[1]);
    return 1;
  }
  std::vector<uint8_t> stream;
  for (int c; (c = fgetc(file)) != EOF;)
    stream.push_back(static_cast<uint8_t>(c));
  fclose(file);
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
  return 0;
}
