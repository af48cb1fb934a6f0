// LSP cosines back to a tenth-order LPC filter, and the weighted sum that
// interpolates LSP vectors (and mixes subframe signals).
//
// G729LspToLpc(q, a): a[0] = 1 and a[1 .. 10] from the cosines q[0 .. 9]
//   (the even ones the sum polynomial's, the odd ones the difference
//   polynomial's); EngineNullPointer for a null q or a. No order or range
//   test on q.
// G729WeightedSum(x, wx, y, wy, out, n): out[i] = wx x[i] + wy y[i];
//   EngineNullPointer, then EngineBadLength for n < 1. out may be x or y.
//   The generic copy rounds each element once; the SIMD copies round each
//   product, then the sum.
// G729WeightedSumCore, G729WeightedSumUnitCore (wy = 1): the SIMD work of
//   n >= 10 elements; no checks.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/g729/lsp_to_lpc/lsp_to_lpc.def"
#undef ENGINE_KERNEL
#undef ENGINE_FAMILY
ENGINE_EXTERN_C_END
