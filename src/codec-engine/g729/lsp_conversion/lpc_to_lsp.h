// The line spectral pairs of a tenth-order LPC filter, as cosines from near
// 1 downwards (roots of the sum and difference polynomials alternating, the
// sum's first), found by a sign search on a grid of cosines, bisection and
// linear interpolation.
//
// G729LpcToLspFine(a, prev, lsp): 60 grid intervals and 4 bisections.
// G729LpcToLsp(a, prev, lsp): 50 intervals and 2 bisections.
//   EngineNullPointer for any null pointer, else EngineOk. a[0] is not read.
//   When ten roots cannot be bracketed, lsp becomes a copy of prev (still
//   EngineOk).
// G729LspGridSearch(a, prev, grid, lsp, intervals, bisections): the search
//   itself, over a grid of lsp_grids.h; no checks.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/g729/lsp_conversion/lpc_to_lsp.def"
#undef ENGINE_KERNEL
#undef ENGINE_FAMILY
ENGINE_EXTERN_C_END
