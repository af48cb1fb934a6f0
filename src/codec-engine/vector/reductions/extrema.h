// The extremum and zero-crossing cores. They check nothing: their callers
// have refused null pointers and lengths below 1 (several cores consume an
// element before they look at the length). Pointers may have any alignment,
// except where a core says so.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// The float and double extrema apply one rule to a running value r and an
// element x: r stays when r < x (minimum) or r > x (maximum), else x wins
// (equal values, a zero of the other sign, and NaN on either side). Lanes
// take the elements in an order that the source address fixes; the order
// shows only for NaN and for zeros of both signs.
//
// MinI16Core(src, n, result), MaxI16Core: the exact extremum.
// MinF32Core, MaxF32Core, MinF64Core, MaxF64Core: by the rule above.
// MinIndexF64Core(src, n, result, index), MaxIndexF64Core: the smallest
//   (largest) element by a scan that keeps the first of equals and passes
//   over NaN after the first element, and the index of the first element
//   equal to it bit for bit.
// MinF32BlocksCore(src, n, result): the smallest element by the rule, n a
//   multiple of 8 and src a multiple of 16.
// ZeroCrossingsSignBits(src, n, count): the neighbours whose sign bits
//   differ; a count of 0 for n of 1 or less (x[0] is read in any case).
// ZeroCrossingsProducts(src, index, n, count): from *index (where src is
//   16-byte aligned), the pairs whose single-precision product plus +0.0 has
//   its sign set, 16, 8, 4 and 2 pairs at a time while more than that many
//   elements remain; writes the count and the index reached.
// ZeroCrossingsSignSum(src, n), n >= 2: half the sum of |s(x[i+1]) - s(x[i])|
//   with s the sign (0 for zeros and NaN).
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/vector/reductions/extrema.def"
#undef ENGINE_KERNEL

ENGINE_EXTERN_C_END
