// Times the engine's filter and correlation primitives in every slot this
// processor runs, at the calls the G.729 coder makes: nanoseconds per call.
// Prints one "result <row> <slot> <ns>" line per figure for
// scripts/bench-engine-filters.sh, which sets VOLK beside them.
#include "codec-engine/core/cpu_features.h"
#include "codec-engine/core/dispatch.h"
#include "codec-engine/primitives/correlation.h"
#include "codec-engine/primitives/filter.h"

#include <windows.h>

#include <stdint.h>
#include <stdio.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

double Seconds()
{
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / frequency;
}

// The best of five runs of enough calls to last about 20 ms.
double NanosecondsPerCall(const std::function<void()> & call)
{
  long calls = 1;
  for (;;) {
    const double start = Seconds();
    for (long i = 0; i < calls; ++i)
      call();
    if (Seconds() - start > 0.02)
      break;
    calls *= 2;
  }
  double best = 1e30;
  for (int run = 0; run < 5; ++run) {
    const double start = Seconds();
    for (long i = 0; i < calls; ++i)
      call();
    best = std::min(best, (Seconds() - start) / calls);
  }
  return best * 1e9;
}

bool HostRunsSlot(int slot)
{
  CpuIdRegisters leaf1;
  CpuId(&leaf1, 1, 0);
  const bool levels[CpuSlotCount] = { true, (leaf1.edx >> 26 & 1) != 0, (leaf1.ecx & 1) != 0,
                                      (leaf1.ecx >> 9 & 1) != 0, (leaf1.ecx >> 19 & 1) != 0,
                                      (leaf1.ecx >> 19 & 1) != 0 };
  return levels[slot];
}

const char * const slotNames[CpuSlotCount] = { "Generic", "Sse2", "Sse3", "Ssse3", "Sse41", "Avx" };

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
      printf("# slot %d (%s) not run: the processor lacks its instructions\n", slot, slotNames[slot]);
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
    printf("result iir2x80 %s %.1f\n", slotNames[slot],
           NanosecondsPerCall([&] { IirFilterInPlace(frame.data(), 80, state); }));

    for (const ConvolveRow & row : convolutions) {
      const float * y = signal.data() + 64;   // history in front of the block
      printf("result %s %s %.1f\n", row.name, slotNames[slot], NanosecondsPerCall([&] {
               ConvolveF32(taps.data(), row.len1, y, row.len2, dst.data(), row.dstLen, row.lowLag);
             }));
    }
    printf("result autocorr240x13 %s %.1f\n", slotNames[slot],
           NanosecondsPerCall([&] { AutoCorrF32(signal.data(), 240, dst.data(), 13); }));
    for (int32_t n : { 11, 40 })
      printf("result crosscorr%dx%d %s %.1f\n", n, n, slotNames[slot], NanosecondsPerCall([&] {
               CrossCorrF32(signal.data(), n, signal.data() + 100, n, dst.data(), n, 0);
             }));
  }
  return 0;
}
