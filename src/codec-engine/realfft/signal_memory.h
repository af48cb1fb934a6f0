// Signal buffers, work buffers and transform records of the codec engine, in
// blocks whose address is a multiple of 32 (EngineMalloc). Contents are
// undefined; a block goes back through SignalFree or SignalFree_Generic.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// SignalMalloc(size): null for a size of 0 or less or when memory runs out.
// SignalFree(block): null does nothing.
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#include "codec-engine/realfft/signal_memory.def"
#undef ENGINE_FAMILY

// A block for count floats; null for a count of 0 or less and for one whose
// byte size does not fit a signed 32-bit length (2^29 or more).
float * SignalMallocF32(int32_t count);
// A block for count 16-bit samples (2 count bytes); null likewise.
int16_t * SignalMallocI16(int32_t count);

ENGINE_EXTERN_C_END
