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
// SumI16ToF64Core(src, len), SumCplxI16ToF64Core(src, len, dst): the exact
//   integer sums (complex: dst[0] real, dst[1] imaginary) of 16-bit values,
//   32-bit lanes per chunk of 65,536 values.
// ScaleSumToI32(sum, scaleFactor), ScaleCplxSumToI32(re, im, dst,
//   scaleFactor): each value times 2^-scaleFactor, rounded to nearest (ties
//   to even) and saturated to 32 bits.
// SumCplxF32ToF64Core(src, len, dst): the real and imaginary sums of len
//   complex floats in double totals: single floats up to a 16-byte boundary
//   alternately, then chunks of 32,768 floats through SumF32Block, whose
//   even-offset sum goes to the part of the chunk's first float.
// SumCplxF64Core(src, len, dst): four complex partial sums over blocks of
//   4 (the first real part alone when src is 8 past a multiple of 16),
//   merged as (A0 + A2) + (A1 + A3), then pairs and a single.
// No copy checks anything; len >= 1.
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/vector/reductions/sums.def"
#undef ENGINE_KERNEL

ENGINE_EXTERN_C_END
