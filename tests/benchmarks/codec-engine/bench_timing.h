// What the codec engine's benchmarks share: a clock, the best of several
// timed runs, and the slots this processor runs.
#pragma once

#include "codec-engine/core/cpu_features.h"
#include "codec-engine/core/dispatch.h"

#include <windows.h>

#include <algorithm>
#include <functional>

namespace engine_bench {

inline double Seconds()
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

// The best of `runs` runs of enough calls to last `seconds`, in nanoseconds
// per call.
inline double NanosecondsPerCall(const std::function<void()> & call, int runs = 5, double seconds = 0.02)
{
  long calls = 1;
  for (;;) {
    const double start = Seconds();
    for (long i = 0; i < calls; ++i)
      call();
    if (Seconds() - start > seconds)
      break;
    calls *= 2;
  }
  double best = 1e30;
  for (int run = 0; run < runs; ++run) {
    const double start = Seconds();
    for (long i = 0; i < calls; ++i)
      call();
    best = std::min(best, (Seconds() - start) / calls);
  }
  return best * 1e9;
}

inline bool HostRunsSlot(int slot)
{
  CpuIdRegisters leaf1;
  CpuId(&leaf1, 1, 0);
  const bool levels[CpuSlotCount] = { true, (leaf1.edx >> 26 & 1) != 0, (leaf1.ecx & 1) != 0,
                                      (leaf1.ecx >> 9 & 1) != 0, (leaf1.ecx >> 19 & 1) != 0,
                                      (leaf1.ecx >> 19 & 1) != 0 };
  return levels[slot];
}

inline const char * SlotName(int slot)
{
  static const char * const names[CpuSlotCount] = { "Generic", "Sse2", "Sse3", "Ssse3", "Sse41", "Avx" };
  return names[slot];
}

} // namespace engine_bench
