// Times the engine's memory primitives in every slot this processor runs:
// nanoseconds per element at the sizes the coders use and at a size past the
// caches, with vectors at 32-byte boundaries and 4 bytes past them, and what
// an entry adds over calling its named copy. Prints one "result" line per
// figure for scripts/bench-engine-memory.sh.
#include "../bench_timing.h"
#include "codec-engine/primitives/memory.h"

#include <stdint.h>
#include <stdio.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace engine_bench;

namespace {

// Floats at a 32-byte boundary plus an offset in bytes.
class Floats
{
  public:
    Floats(size_t count, size_t offset) : storage(count + 16)
    {
      const uintptr_t start = (reinterpret_cast<uintptr_t>(storage.data()) + 31) & ~uintptr_t(31);
      begin = reinterpret_cast<float *>(start + offset);
      std::fill(begin, begin + count, 1.5f);
    }

    float * data() { return begin; }

  private:
    std::vector<float> storage;
    float * begin;
};

} // namespace

int main()
{
  const int32_t sizes[] = { 80, 240, 4096, 1 << 20 };
  const size_t offsets[] = { 0, 4 };
  printf("# codec engine memory primitives, ns per element (%s build)\n",
         sizeof(void *) == 4 ? "32-bit" : "64-bit");
  for (int slot = 0; slot < CpuSlotCount; ++slot) {
    if (!HostRunsSlot(slot)) {
      printf("# slot %d (%s) not run: the processor lacks its instructions\n", slot, SlotName(slot));
      continue;
    }
    CpuSlot = slot;
    for (int32_t n : sizes) {
      for (size_t offset : offsets) {
        Floats src(n + 1, offset);
        Floats dst(n + 1, offset);
        const struct
        {
          const char * name;
          std::function<void()> call;
        } operations[] = {
          { "CopyF32", [&] { CopyF32(src.data(), dst.data(), n); } },
          { "MoveF32", [&] { MoveF32(src.data(), src.data() + 1, n); } },
          { "SetF32", [&] { SetF32(2.5f, dst.data(), n); } },
          { "ZeroF32", [&] { ZeroF32(dst.data(), n); } },
        };
        for (const auto & operation : operations)
          printf("result %s %d %s %s %.4f\n", operation.name, n, offset ? "offset4" : "aligned",
                 SlotName(slot), NanosecondsPerCall(operation.call) / n);
      }
    }
  }

  // An entry is one load of the slot and one indirect jump on top of the
  // copy it reaches.
  int best = 0;
  for (int slot = 0; slot < CpuSlotCount; ++slot)
    if (HostRunsSlot(slot))
      best = slot;
  CpuSlot = best;
  Floats src(80, 0);
  Floats dst(80, 0);
  const double entry = NanosecondsPerCall([&] { CopyF32(src.data(), dst.data(), 80); });
  const double named = NanosecondsPerCall([&] { CopyF32_Table[best](src.data(), dst.data(), 80); });
  printf("entry CopyF32 80 %s entry %.2f ns, named copy %.2f ns, difference %.2f ns per call\n",
         SlotName(best), entry, named, entry - named);
  return 0;
}
