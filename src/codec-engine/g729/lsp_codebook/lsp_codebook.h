// The LSP codebook vector of a set of indices and the rebuilding of a
// quantised LSF vector of the speech-frame quantiser.
//
// G729LspCodebookSum(first, halves, dst): EngineNullPointer for a null
//   halves or dst; EngineBadCode for first outside 0-127, then for the lower
//   half halves[0], then the upper halves[1], outside 0-31; else dst[j] =
//   cb1[first][j] + cb2[half][j] and EngineOk.
// G729LspReconstruct(indices, memory, lsf, residual): indices are
//   {predictor, first, lower, upper}; the codebook vector, rearranged with
//   gaps 0.0012 and 0.0006, goes to residual, its prediction from the
//   memory, stabilised, to lsf. Indices are taken modulo their field widths
//   (1, 7, 5 and 5 bits), so no table is read outside its rows. The memory
//   is not changed.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/g729/lsp_codebook/lsp_codebook.def"
#undef ENGINE_KERNEL
ENGINE_EXTERN_C_END
