// The 18-bit LSP quantiser of speech frames: switched MA prediction, a
// full first-stage search and independent searches of the two second-stage
// halves per predictor; the predictor with the smaller weighted error wins
// (predictor 0 on a tie or NaN).
//
// G729LspQuantizeFromCos(lsp, memory, residual, lspOut, packed):
//   EngineNullPointer for a null lsp, memory, lspOut, packed or residual;
//   else packed[0] = predictor * 128 + first, packed[1] = lower * 32 +
//   upper, residual the rearranged codebook vector (the caller shifts it
//   into the memory), lspOut the quantised cosines, and EngineOk. The memory
//   is only read. Cosines outside -1 .. 1 or NaN still give indices in range.
// G729LspQuantizeFromCosStage1(target, minDist, entry): the first-stage
//   entry nearest the 16-byte aligned 12-float target (lowest entry among
//   equal distances, entry 0 when none is below the largest float).
// G729LspQuantizeFromCosStage2(target, first, weights, minDists, halves):
//   the nearest lower and upper second-stage halves by weighted distance to
//   target - cb1[first], under the same rules.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/g729/lsp_quantize/lsp_quantize.def"
#undef ENGINE_KERNEL
#undef ENGINE_FAMILY
ENGINE_EXTERN_C_END
