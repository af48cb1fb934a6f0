// In-place and copying reversals of arrays of bytes, 16-bit and 32-bit values,
// moved bit for bit with 16-byte moves from both ends. Nothing calls them
// inside the engine; they check nothing (debug builds assert the counts and
// that a copy's arrays do not overlap).
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// FlipU8Core / FlipI16Core(data, n): element i and n - 1 - i exchanged, n >= 0.
// FlipCopyU8Core / FlipCopyI16Core / FlipCopyF32Core(src, dst, n): dst[i] =
//   src[n - 1 - i], n >= 1, the arrays apart.
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/fft/array_reverse.def"
#undef ENGINE_KERNEL

ENGINE_EXTERN_C_END
