/*
 * Finds the largest cache the processor lists in CPUID leaf 2, and keeps relaxed atomic counters
 * that tests read and reset. EngineGetCacheSize checks the vendor through leaf 0, reads the leaf 2
 * descriptor bytes and walks CacheDescriptorTable from the largest size down, returning the first
 * match.
 */
#include "codec-engine/vector/memory/cache_size.h"

#include "codec-engine/core/cpu_features.h"
#include "codec-engine/core/cpu_queries.h"

#include <string.h>

// Scanned in pairs up to a descriptor byte of 0, which must stay last.
extern "C" const uint8_t CacheDescriptorTable[87] = {
  0xEC, 0xC3,                                                    // 24 MiB
  0xEB, 0x93,                                                    // 18 MiB
  0x4D, 0x16,                                                    // 16 MiB
  0xEA, 0x34, 0x4C, 0x34,                                        // 12 MiB
  0xE4, 0x15, 0xDE, 0x15, 0x4B, 0x15, 0x47, 0x15,                // 8 MiB
  0x4E, 0x33, 0x4A, 0x33,                                        // 6 MiB
  0xE3, 0x14, 0xDD, 0x14, 0xD8, 0x14, 0x49, 0x14, 0x29, 0x14,
  0x46, 0x14,                                                    // 4 MiB
  0x48, 0x32,                                                    // 3 MiB
  0xE2, 0x13, 0xDC, 0x13, 0xD7, 0x13, 0xD2, 0x13, 0x25, 0x13,
  0x7D, 0x13, 0x85, 0x13, 0x45, 0x13,                            // 2 MiB
  0xD6, 0x12, 0xD1, 0x12, 0x23, 0x12, 0x87, 0x12, 0x7C, 0x12,
  0x78, 0x12, 0x84, 0x12, 0x44, 0x12,                            // 1 MiB
  0xD0, 0x11, 0x22, 0x11, 0x7B, 0x11, 0x80, 0x11, 0x86, 0x11,
  0x3E, 0x11, 0x7F, 0x11, 0x83, 0x11, 0x43, 0x11,                // 512 KiB
  0x00
};

namespace engine {
namespace {

MemoryCoreCounters counters;

void Count(uint32_t & counter)
{
  // Relaxed order, because only the totals matter.
  __atomic_fetch_add(&counter, 1, __ATOMIC_RELAXED);
}

bool IsGenuineIntelLeaf(const CpuIdRegisters & leaf0)
{
  // Leaf 0 spreads the vendor string over EBX, EDX and ECX, in that order.
  return memcmp(&leaf0.ebx, "Genu", 4) == 0 && memcmp(&leaf0.edx, "ineI", 4) == 0 &&
         memcmp(&leaf0.ecx, "ntel", 4) == 0;
}

uint32_t SizeOfCode(uint8_t code)
{
  // The high nibble is shifted left by the low nibble plus 18, so with a low nibble of 0 the unit
  // is 256 KiB.
  return static_cast<uint32_t>(code >> 4) << ((code & 0xF) + 18);
}

} // namespace

MemoryCoreCounters ReadMemoryCoreCounters()
{
  return { __atomic_load_n(&counters.cacheSizeQueries, __ATOMIC_RELAXED),
           __atomic_load_n(&counters.streamingRuns, __ATOMIC_RELAXED) };
}

void ResetMemoryCoreCounters()
{
  // The two stores are separate, so a concurrent read may see one counter reset and not the other.
  __atomic_store_n(&counters.cacheSizeQueries, 0, __ATOMIC_RELAXED);
  __atomic_store_n(&counters.streamingRuns, 0, __ATOMIC_RELAXED);
}

void CountStreamingRun()
{
  Count(counters.streamingRuns);
}

} // namespace engine

extern "C" uint32_t EngineGetCacheSize(void)
{
  engine::Count(engine::counters.cacheSizeQueries);
  CpuIdRegisters registers;
  CpuId(&registers, 0, 0);
  if (!engine::IsGenuineIntelLeaf(registers))
    return CacheSizeUnknown;
  CpuId(&registers, 2, 0);
  uint8_t descriptors[15];
  const int count = engine::CacheDescriptors(registers, descriptors);
  // Rows come by decreasing size, so the outer loop over rows returns the largest listed cache.
  // With count 0 nothing matches.
  for (const uint8_t * row = CacheDescriptorTable; row[0] != 0; row += 2)
    for (int i = 0; i < count; ++i)
      if (descriptors[i] == row[0])
        return engine::SizeOfCode(row[1]);
  return CacheSizeUnknown;
}
