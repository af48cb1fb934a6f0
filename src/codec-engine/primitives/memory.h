// The codec engine's public memory primitives: fill, clear, copy and move of
// vectors.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// Every primitive answers EngineNullPointer for a null pointer, then
// EngineBadLength for a length below 1 or one whose byte count exceeds
// 2^31 - 1, and writes nothing unless it answers EngineOk. Lengths count
// elements; no pointer needs any alignment.
//
// SetF32(value, dst, len), SetI32: dst[i] = value, bit for bit (negative zero
//   and NaN payloads included).
// ZeroU8(dst, len), ZeroI16, ZeroF32: all bits 0 (+0.0 for floats).
// CopyI16(src, dst, len), CopyF32: dst[i] = src[i]; the ranges must not
//   overlap.
// MoveI16(src, dst, len), MoveF32: as the copies, for ranges that overlap in
//   any way.
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#include "codec-engine/primitives/memory.def"
#undef ENGINE_FAMILY

ENGINE_EXTERN_C_END
