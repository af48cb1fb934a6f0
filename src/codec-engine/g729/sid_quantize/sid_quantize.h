// The 10-bit LSF quantiser of silence descriptions: one of two predictors,
// one of 32 chosen first-stage entries, one of 16 chosen second-stage
// pairs; the four best first-stage candidates over both predictors go into
// the second stage.
//
// G729LspQuantize(lsf, memory, lsp, indices): EngineNullPointer for a null
//   lsf, indices, memory or lsp; else indices {predictor, first, second},
//   the quantised cosines in lsp, the memory shifted once, and EngineOk.
//   NaN or overflowing input still gives indices in range.
// G729LspQuantizeStep(targets, weights, positions, predictor): the search
//   over the two targets (predictor 0's, then 1's); EngineNullPointer for
//   any null pointer.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/g729/sid_quantize/sid_quantize.def"
#undef ENGINE_KERNEL
#undef ENGINE_FAMILY
ENGINE_EXTERN_C_END
