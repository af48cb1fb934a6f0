// Times the engine's filter and correlation primitives in every slot this
// processor runs, at the calls the G.729 coder makes: nanoseconds per call.
// Prints one "result <row> <slot> <ns>" line per figure for
// scripts/bench-engine-filters.sh, which sets VOLK beside them.
#include "../bench_timing.h"
#include "codec-engine/core/dispatch.h"
#include "codec-engine/primitives/correlation.h"
#include "codec-engine/primitives/filter.h"

#include <stdint.h>
#include <stdio.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace engine_bench;

namespace {

// A signal of the coders' range, the same on every run.
std::vector<float> Signal(size_t count, uint32_t seed)
{
  std::vector<float> values(count);
  for (float & v : values) {
    seed = seed * 1664525u + 1013904223u;
    v = static_cast<float>(static_cast<int32_t>(seed >> 8) - (1 << 23)) / float(1 << 23);
  }
  return values;
}

struct ConvolveRow
{
  const char * name;
  int32_t len1, len2, dstLen, lowLag;
};

} // namespace

int main()
{
  const ConvolveRow convolutions[] = {
    { "conv4x45", 4, 45, 41, 4 },     { "conv11x50", 11, 50, 40, 10 },   { "conv16x56", 16, 56, 40, 16 },
    { "conv31x70", 31, 70, 40, 30 },  { "conv31x110", 31, 110, 80, 30 }, { "conv40x40", 40, 40, 40, 0 },
    { "conv60x60", 60, 60, 60, 0 },   { "conv44x44", 44, 44, 44, 0 },
  };
  printf("# codec engine filter and correlation primitives, ns per call (%s build)\n",
         sizeof(void *) == 4 ? "32-bit" : "64-bit");
  const std::vector<float> signal = Signal(512, 1);
  const std::vector<float> taps = Signal(64, 2);
  std::vector<float> dst(512);
  for (int slot = 0; slot < CpuSlotCount; ++slot) {
    if (!HostRunsSlot(slot)) {
      printf("# slot %d (%s) not run: the processor lacks its instructions\n", slot, SlotName(slot));
      continue;
    }
    CpuSlot = slot;

    int32_t size = 0;
    IirGetStateSize(2, &size);
    std::vector<uint8_t> buffer(size);
    const float iirTaps[6] = { 0.46363718f, -0.92724705f, 0.46363718f, 1.0f, -1.9059465f, 0.9114024f };
    IirState * state = nullptr;
    IirInit(&state, iirTaps, 2, nullptr, buffer.data());
    std::vector<float> frame(signal.begin(), signal.begin() + 80);
    printf("result iir2x80 %s %.1f\n", SlotName(slot),
           NanosecondsPerCall([&] { IirFilterInPlace(frame.data(), 80, state); }));

    for (const ConvolveRow & row : convolutions) {
      const float * y = signal.data() + 64;   // history in front of the block
      printf("result %s %s %.1f\n", row.name, SlotName(slot), NanosecondsPerCall([&] {
               ConvolveF32(taps.data(), row.len1, y, row.len2, dst.data(), row.dstLen, row.lowLag);
             }));
    }
    printf("result autocorr240x13 %s %.1f\n", SlotName(slot),
           NanosecondsPerCall([&] { AutoCorrF32(signal.data(), 240, dst.data(), 13); }));
    for (int32_t n : { 11, 40 })
      printf("result crosscorr%dx%d %s %.1f\n", n, n, SlotName(slot), NanosecondsPerCall([&] {
               CrossCorrF32(signal.data(), n, signal.data() + 100, n, dst.data(), n, 0);
             }));
  }
  return 0;
}
