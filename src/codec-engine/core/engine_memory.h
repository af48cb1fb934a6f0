// The codec engine's own work memory: blocks aligned to 32 bytes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The allocation functions behind the engine's memory; the C library's for
// the life of the process. Only allocate and release are used.
typedef struct EngineAllocatorTable
{
  void * (*allocate)(size_t size);
  void * (*allocateZeroed)(size_t count, size_t size);
  void * (*reallocate)(void * block, size_t size);
  void (*release)(void * block);
} EngineAllocatorTable;

extern EngineAllocatorTable EngineAllocator;

// A block of size bytes whose address is a multiple of 32, its contents
// undefined; null for a size of 0 or less or when the allocator fails. The
// allocator's own address is kept in the pointer-sized word just below the
// block, so the raw block is 32 bytes plus one such word longer than asked
// (36 bytes on 32-bit Windows).
void * EngineMalloc(int32_t size);

// Releases a block from EngineMalloc; null does nothing.
void EngineFree(void * block);

#ifdef __cplusplus
}
#endif
