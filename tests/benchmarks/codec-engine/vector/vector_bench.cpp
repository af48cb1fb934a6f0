// Times the engine's vector primitives and cores in every slot this
// processor runs: nanoseconds per element at the coders' sizes (40, 80, 240)
// and at 1,024 and 65,536, with vectors at 32-byte boundaries and 4 bytes
// past them. Prints one "result" line per figure for
// scripts/bench-engine-vector.sh, which sets them beside VOLK's kernels.
#include "../bench_timing.h"
#include "codec-engine/primitives/arithmetic.h"
#include "codec-engine/primitives/conversions.h"
#include "codec-engine/primitives/reductions.h"
#include "codec-engine/vector/arithmetic/arithmetic_cores.h"
#include "codec-engine/vector/conversions/conversion_cores.h"
#include "codec-engine/vector/reductions/extrema.h"
#include "codec-engine/vector/reductions/sums.h"

#include <stdint.h>
#include <stdio.h>

#include <algorithm>
#include <vector>

using namespace engine_bench;

namespace {

// count elements of T at a 32-byte boundary plus an offset in bytes.
template <class T>
class Buffer
{
  public:
    // The storage has 64 bytes beyond the elements: rounding up to a 32-byte boundary skips at
    // most 31 bytes and the offset adds 4 more, so count elements always fit. For 40 floats, 160
    // bytes are needed and 224 are allotted.
    Buffer(size_t count, size_t offset, T value) : storage(count * sizeof(T) + 64)
    {
      // Rounds the storage address up to the next multiple of 32 by adding 31 and clearing the low
      // five bits; 0x1009 becomes 0x1020, and 0x1020 stays as it is.
      const uintptr_t start = (reinterpret_cast<uintptr_t>(storage.data()) + 31) & ~uintptr_t(31);
      begin = reinterpret_cast<T *>(start + offset);
      // Values cycle through value, value + 1, …, value + 6, so the inputs vary but stay small:
      // the int16_t buffer holds 100 to 106 and the 0.25f buffer holds 0.25 to 6.25.
      for (size_t i = 0; i < count; ++i)
        begin[i] = static_cast<T>(value + static_cast<T>(i % 7));
    }

    T * data() { return begin; }

  private:
    std::vector<uint8_t> storage;
    T * begin;
};

// The named copies of a core family by slot; slot 0 has none.
template <class Core>
using Copies = Core const[CpuSlotCount];

// Slot 0 gets nullptr, so a row whose family has no generic copy must never be called in slot 0.
#define CORE_COPIES(family) { nullptr, family##_Sse2, family##_Sse3, family##_Ssse3, family##_Sse41, family##_Avx }

const Copies<void (*)(const int16_t *, float *, int32_t, const float *)> scaledI16ToF32 =
  CORE_COPIES(ConvertI16ToF32ScaleCore);
const Copies<void (*)(const float *, int16_t *, int32_t, int32_t, int32_t)> f32ToI16 =
  CORE_COPIES(ConvertF32ToI16ScaleCore);
const Copies<void (*)(const int32_t *, float *, int32_t)> i32ToF32 = CORE_COPIES(ConvertI32ToF32Core);
const Copies<void (*)(const double *, float *, int32_t)> f64ToF32 = CORE_COPIES(ConvertF64ToF32Core);
const Copies<int32_t (*)(const float *, float, float *, int32_t)> mulConst = CORE_COPIES(MulConstF32);
const Copies<double (*)(const float *, int32_t)> sumByHint = CORE_COPIES(SumF32ByHintCore);
const Copies<void (*)(const float *, int32_t, float *)> maxF32 = CORE_COPIES(MaxF32Core);

} // namespace

int main()
{
  const int32_t sizes[] = { 40, 80, 240, 1024, 65536 };
  const size_t offsets[] = { 0, 4 };
  printf("# codec engine vector primitives, ns per element (%s build)\n",
         sizeof(void *) == 4 ? "32-bit" : "64-bit");
  // Reductions store their results here; because the variable is volatile, the compiler cannot
  // drop those calls as unused.
  volatile float sink = 0;
  for (int slot = 0; slot < CpuSlotCount; ++slot) {
    if (!HostRunsSlot(slot)) {
      printf("# slot %d (%s) not run: the processor lacks its instructions\n", slot, SlotName(slot));
      continue;
    }
    // Rows that call a primitive directly, not through one of the tables above, are given no slot
    // argument; only the core rows index a table with slot.
    CpuSlot = slot;
    for (int32_t n : sizes) {
      for (size_t offset : offsets) {
        // The buffers are rebuilt for each size and offset. With offset 4, every vector starts one
        // float past a 32-byte boundary.
        Buffer<float> a(n, offset, 0.25f), b(n, offset, 1.5f), c(n, offset, 0.0f);
        Buffer<int16_t> words(n, offset, 100);
        Buffer<int32_t> longs(n, offset, 100000);
        Buffer<double> doubles(n, offset, 2.5);
        // The scaled int16-to-float core takes its factor by pointer; 1/32768 maps the int16 range
        // onto [-1, 1).
        const float factor = 1.0f / 32768.0f;
        float f;
        const struct
        {
          const char * name;
          bool hasGeneric;
          std::function<void()> call;
        } operations[] = {
          { "DotProductF32", true, [&] { DotProductF32(a.data(), b.data(), n, &f); sink = f; } },
          { "ConvertI16ToF32", true, [&] { ConvertI16ToF32(words.data(), c.data(), n); } },
          { "ConvertI16ToF32ScaleCore", false, [&] { scaledI16ToF32[slot](words.data(), c.data(), n, &factor); } },
          { "ConvertF32ToI16ScaleCore", false, [&] { f32ToI16[slot](a.data(), words.data(), n, 1, -15); } },
          { "ConvertI32ToF32Core", false, [&] { i32ToF32[slot](longs.data(), c.data(), n); } },
          { "ConvertF32ToF64", true, [&] { ConvertF32ToF64(a.data(), doubles.data(), n); } },
          { "ConvertF64ToF32Core", false, [&] { f64ToF32[slot](doubles.data(), c.data(), n); } },
          { "MulF32", true, [&] { MulF32(a.data(), b.data(), c.data(), n); } },
          { "SubF32", true, [&] { SubF32(a.data(), b.data(), c.data(), n); } },
          { "AddInPlaceF32", true, [&] { AddInPlaceF32(a.data(), c.data(), n); } },
          { "MulConstF32", false, [&] { mulConst[slot](a.data(), 0.75f, c.data(), n); } },
          { "SumF32ByHintCore", false, [&] { sink = static_cast<float>(sumByHint[slot](a.data(), n)); } },
          { "MinF32", true, [&] { MinF32(a.data(), n, &f); sink = f; } },
          { "MaxF32Core", false, [&] { maxF32[slot](a.data(), n, &f); sink = f; } },
        };
        for (const auto & operation : operations) {
          // The core tables hold nullptr in slot 0, and this check keeps the loop from calling
          // through it.
          if (slot == 0 && !operation.hasGeneric)
            continue;
          // The time per call is divided by n to give nanoseconds per element, the figure the
          // script compares with VOLK's.
          printf("result %s %d %s %s %.4f\n", operation.name, n, offset ? "offset4" : "aligned", SlotName(slot),
                 NanosecondsPerCall(operation.call, 3, 0.01) / n);
        }
        // The sums keep growing over the runs: start each size afresh.
        std::fill(c.data(), c.data() + n, 0.0f);
      }
    }
  }
  return 0;
}
