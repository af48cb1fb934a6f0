// Block extremum and position kernels: a search over a long vector scans it
// in blocks and locates the winner only when a block improves on the best.
//
// MaxF32Block8(v, count, max), MinF32Block8: the extremum of v[0 .. count-1],
//   v 16-byte aligned, count a positive multiple of 8; no checks.
// FindIndexF32(v, value): the first position of v (16-byte aligned) whose
//   32-bit pattern equals *value, compared in blocks of 8 without a bound:
//   the value must be present and its block of 8 readable.
// MaxF32Checked(v, count, max): EngineNullPointer, EngineBadLength for
//   count < 1, else the largest value and EngineOk.
// MinIndexF32(src, len, minValue, index): EngineNullPointer for a null src
//   or minValue, EngineBadLength for len < 1; else the smallest value and,
//   when index is not null, the position of its first occurrence.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/g729/block_extrema/block_extrema.def"
#undef ENGINE_KERNEL
ENGINE_EXTERN_C_END
