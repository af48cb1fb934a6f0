// The working loops of the engine's memory primitives. They check nothing:
// their callers have refused null pointers and lengths below 1. Pointers may
// have any alignment, which only chooses the path; no core touches a byte
// outside its arrays.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

// A 16-byte fill value, in memory order.
typedef struct EngineI128
{
  uint8_t bytes[16];
} EngineI128;

ENGINE_EXTERN_C_BEGIN

// SetI16Core ... SetI128Core(value, dst, n): n elements of the value's bit
// pattern from dst on; answers dst.
// ZeroBytesCore(dst, n): n zero bytes; answers dst.
// CopyBytesCore(src, dst, n): n bytes, the ranges not overlapping; answers
// dst.
// MoveBytesCore(src, dst, n): n bytes, correct for any overlap.
//
// In slots 1 to 5 the fills, the clear and the copies store past the caches
// (non-temporal stores closed by a store fence) when the data is larger than
// the processor's cache (EngineGetCacheSize); the moves and the generic cores
// never do.
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/vector/memory/memory_cores.def"
#undef ENGINE_KERNEL

ENGINE_EXTERN_C_END
