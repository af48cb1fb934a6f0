// The summation cores. They check nothing: their callers pass a valid
// source and a length of at least 1 (SumF32Block: a count of 0 or more).
// The order of the additions is fixed, so every copy gives the same bits.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// SumF64Core(src, len): eight double partial sums in four lane pairs over
//   blocks of 8 (a first element alone when src is 8 past a multiple of 16),
//   merged, the rest in pairs and singly; the two lanes added last.
// SumF32ByHintCore(src, len): single elements up to a 16-byte boundary into
//   a double total, then chunks of 32,768 elements, each summed by
//   SumF32Block and added to the total as (total + s0) + s1.
// SumF32Block(p, count, sums), SumF32BlockAligned (p a multiple of 16):
//   sixteen single-precision lane sums over blocks of 16, merged, then
//   blocks of 4, a pair and a single; sums[0] = lane 0 + lane 2, sums[1] =
//   lane 1 + lane 3.
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/vector/reductions/sums.def"
#undef ENGINE_KERNEL

ENGINE_EXTERN_C_END
