/*
 * Generic allocation over EngineMalloc and EngineFree; the typed helpers turn element counts into
 * byte sizes.
 */
#include "codec-engine/realfft/signal_memory.h"

#include "codec-engine/core/engine_memory.h"

void * SignalMalloc_Generic(int32_t size)
{
  return size > 0 ? EngineMalloc(size) : 0;
}

void SignalFree_Generic(void * block)
{
  EngineFree(block);
}

float * SignalMallocF32(int32_t count)
{
  /* The bound INT32_MAX / 4 keeps count * 4 from overflowing int32_t. */
  if (count <= 0 || count > INT32_MAX / 4)
    return 0;
  return (float *)EngineMalloc(count * 4);
}

int16_t * SignalMallocI16(int32_t count)
{
  if (count <= 0 || count > INT32_MAX / 2)
    return 0;
  return (int16_t *)EngineMalloc(count * 2);
}
