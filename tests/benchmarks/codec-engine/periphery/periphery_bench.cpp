// Times the engine's uncalled primitive families and cores that have a VOLK
// counterpart, in every slot this processor runs: nanoseconds per element at
// 40, 80, 256 and 1,024 elements on 32-byte aligned vectors. Prints one
// "result <name> <n> <slot> <ns>" line per figure for
// scripts/bench-engine-periphery.sh. A family joins with one row below (and
// its VOLK kernel with one row in native/volk_periphery.c and one pair in
// the script).
#include "../bench_timing.h"
#include "codec-engine/float_arithmetic/float_arithmetic.h"
#include "codec-engine/magnitude/magnitude.h"
#include "codec-engine/square_root/square_root.h"
#include "codec-engine/vector/conversions/conversion_cores.h"
#include "codec-engine/vector/reductions/dot_products.h"

#include <stdint.h>
#include <stdio.h>

#include <functional>
#include <vector>

using namespace engine_bench;

namespace {

// Vectors of 4n floats (room for n complex or n double values) at a 32-byte
// boundary, with values in [1, 2).
struct Buffers
{
  explicit Buffers(int32_t n) : storage(3 * (16 * static_cast<size_t>(n) + 32) + 32)
  {
    uint8_t * p = reinterpret_cast<uint8_t *>((reinterpret_cast<uintptr_t>(storage.data()) + 31) & ~uintptr_t(31));
    float * const vectors[] = { a = reinterpret_cast<float *>(p), b = reinterpret_cast<float *>(p + 16 * n + 32),
                                c = reinterpret_cast<float *>(p + 32 * n + 64) };
    for (float * v : vectors)
      for (int32_t i = 0; i < 4 * n; ++i)
        v[i] = 1.0f + static_cast<float>(i % 17) / 17.0f;
  }

  std::vector<uint8_t> storage;
  float * a;
  float * b;
  float * c;
};

// The named copies of a core by slot; nullptr where a slot has none.
template <class Core>
using Copies = Core const[CpuSlotCount];

#define CORE_COPIES(family) { nullptr, family##_Sse2, family##_Sse3, family##_Ssse3, family##_Sse41, family##_Avx }

const Copies<int32_t (*)(const float *, float *, int32_t)> sqrtF32 = CORE_COPIES(SqrtF32Core);
const Copies<void (*)(const int8_t *, float *, int32_t)> bytesToFloats = CORE_COPIES(ConvertS8ToF32Core);
const Copies<void (*)(const float *, const float *, int32_t, float *)> realComplexDot = {
  nullptr, DotProductF32CplxF32Core_Sse2, DotProductF32CplxF32Core_Sse3, nullptr, nullptr, nullptr
};

struct Row
{
  const char * name;
  bool generic;   // the family has a copy in slot 0
  std::function<void(int slot, Buffers & v, int32_t n)> call;
  int lastSlot = CpuSlotCount - 1;   // the highest slot with a copy
};

const Row rows[] = {
  { "MulInPlaceComplexF32", true,
    [](int, Buffers & v, int32_t n) {
      MulInPlaceComplexF32(reinterpret_cast<const ComplexF32 *>(v.a), reinterpret_cast<ComplexF32 *>(v.c), n);
    } },
  { "SqrtF32Core", false, [](int slot, Buffers & v, int32_t n) { sqrtF32[slot](v.a, v.c, n); } },
  { "MagnitudeComplexF32", true, [](int, Buffers & v, int32_t n) { MagnitudeComplexF32(v.a, v.c, n); } },
  { "DotProductF32CplxF32Core", false,
    [](int slot, Buffers & v, int32_t n) { realComplexDot[slot](v.a, v.b, n, v.c); }, 2 },
  { "ConvertS8ToF32Core", false,
    [](int slot, Buffers & v, int32_t n) { bytesToFloats[slot](reinterpret_cast<const int8_t *>(v.b), v.c, n); } },
};

} // namespace

int main()
{
  const int32_t sizes[] = { 40, 80, 256, 1024 };
  printf("# codec engine uncalled families, ns per element (%s build)\n", sizeof(void *) == 4 ? "32-bit" : "64-bit");
  for (int slot = 0; slot < CpuSlotCount; ++slot) {
    if (!HostRunsSlot(slot)) {
      printf("# slot %d (%s) not run: the processor lacks its instructions\n", slot, SlotName(slot));
      continue;
    }
    CpuSlot = slot;
    for (int32_t n : sizes)
      for (const Row & row : rows) {
        if ((slot == 0 && !row.generic) || slot > row.lastSlot)
          continue;
        Buffers v(n);
        printf("result %s %d %s %.4f\n", row.name, n, SlotName(slot),
               NanosecondsPerCall([&] { row.call(slot, v, n); }, 3, 0.01) / n);
      }
  }
  return 0;
}
