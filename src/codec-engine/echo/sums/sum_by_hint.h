// Float sums of the echo canceller. They check nothing: the callers pass a
// valid source and a count of at least 1 and round the result to a float.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// SumF32ByHint(values, count, hint): hint 1 takes the fast vector sum
//   (SumF32ByHintCore), any other hint SumF32Accum8.
// SumF32Accum8(values, count): eight partial sums; element j of the k-th
//   whole group of eight goes to sum (j - k) mod 8, the rest to sum (-K)
//   mod 8 after K groups; the sums are combined pairwise in a fixed order.
// SumCplxF32Accum8(values, count, out): the sum of count interleaved complex
//   floats, real part to out[0], imaginary part to out[1].
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/echo/sums/sum_by_hint.def"
#undef ENGINE_KERNEL

ENGINE_EXTERN_C_END
