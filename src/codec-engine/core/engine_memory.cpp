#include "codec-engine/core/engine_memory.h"

#include <stdlib.h>
#include <string.h>

namespace {

const uintptr_t alignment = 32;
// The hidden word and the alignment gap. The arithmetic is unsigned and
// wide, so no size of a signed 32-bit count wraps.
const size_t overhead = alignment + sizeof(void *);

} // namespace

extern "C" {

EngineAllocatorTable EngineAllocator = { malloc, calloc, realloc, free };

void * EngineMalloc(int32_t size)
{
  if (size <= 0)
    return nullptr;
  void * raw = EngineAllocator.allocate(static_cast<size_t>(size) + overhead);
  if (!raw)
    return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + overhead - 1) & ~(alignment - 1);
  memcpy(reinterpret_cast<void *>(aligned - sizeof(void *)), &raw, sizeof raw);
  return reinterpret_cast<void *>(aligned);
}

void EngineFree(void * block)
{
  if (!block)
    return;
  void * raw;
  memcpy(&raw, static_cast<char *>(block) - sizeof(void *), sizeof raw);
  EngineAllocator.release(raw);
}

} // extern "C"
