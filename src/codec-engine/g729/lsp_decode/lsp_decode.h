// The decoder's LSP operations; each successful call shifts the MA memory
// (4 x 10) once, a refused one leaves it alone.
//
// G729LspDecodeLsf(indices, memory, lsf): indices {predictor, first, lower,
//   upper} of a speech frame to its quantised LSFs. EngineNullPointer for a
//   null indices, memory or lsf.
// G729LspPrevExtract(predictor, memory, lsf): for an erased frame, shifts in
//   the residual that predicts lsf from the memory. EngineNullPointer for a
//   null memory or lsf, then EngineBadPitchLag for a predictor other than 0
//   or 1.
// G729LspDecode(indices, memory, lsp): indices {predictor, first, second} of
//   a silence description to its quantised LSP cosines. EngineNullPointer
//   for a null indices, memory or lsp.
// Indices are taken modulo their field widths (1, 7, 5, 5 bits for speech
// frames, 1, 5, 4 for silence descriptions): no table is read outside it.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#include "codec-engine/g729/lsp_decode/lsp_decode.def"
#undef ENGINE_FAMILY
ENGINE_EXTERN_C_END
