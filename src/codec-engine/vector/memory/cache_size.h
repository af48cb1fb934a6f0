// The cache size above which the memory cores store past the caches.
#pragma once

#include <stdint.h>

extern "C" {

// The size in bytes of the largest second- or third-level cache that CPUID
// leaf 2 reports (CacheDescriptorTable), or CacheSizeUnknown: on a processor
// whose vendor is not "GenuineIntel", when leaf 2 needs more than one call,
// and when it lists no known descriptor. Every call asks the processor again.
uint32_t EngineGetCacheSize(void);

// Rows of (descriptor byte, size code) by decreasing size, then a 0. A size
// code m * 16 + e means m << (e + 18) bytes.
extern const uint8_t CacheDescriptorTable[87];

} // extern "C"

constexpr uint32_t CacheSizeUnknown = 0xFFFFFFFF;

namespace engine {

// How often the memory cores asked for the cache size and how often they
// stored past the caches, so that tests can watch the gates of the large
// paths. Both are counted only on paths that move more than 128 KiB.
struct MemoryCoreCounters
{
  uint32_t cacheSizeQueries;
  uint32_t streamingRuns;
};

MemoryCoreCounters ReadMemoryCoreCounters();
void ResetMemoryCoreCounters();
void CountStreamingRun();

} // namespace engine
