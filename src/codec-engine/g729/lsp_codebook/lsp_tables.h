// The tables of the G.729 LSP quantisers, in floating-point form. Speech
// frames: the first-stage codebook (128 entries padded to 12 values), the
// second-stage codebook (32 entries; values 0-4 the lower half, 5-9 the
// upper), the switched MA predictor P[m][k][j] (2 x 4 x 10, k = 0 newest),
// its sums S[m][j] and their inverses. Silence descriptions: their own
// predictor, sums and inverses, the chosen first-stage entries and
// second-stage pairs (lower row, then upper row) and the first-stage scale
// per predictor.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

enum
{
  G729LspOrder = 10,
  G729LspFirstStageSize = 128,
  G729LspFirstStageStride = 12,
  G729LspSecondStageSize = 32,
  G729LspHalf = 5,
  G729SidFirstStageSize = 32,
  G729SidSecondStageSize = 16
};

ENGINE_EXTERN_C_BEGIN
extern const float * const LspFirstStageCodebook;   // 128 rows of 12
// For each group g of four entries and each value j, the values j of entries
// 4g .. 4g + 3 (32 x 10 x 4, 16-byte aligned).
extern const float * const LspFirstStageGroups;
extern const float LspSecondStageCodebook[32 * 10];
extern const float LspMaPredictor[2 * 4 * 10];
extern const float LspMaPredictorSum[2 * 10];
extern const float LspMaPredictorSumInverse[2 * 10];
extern const float SidMaPredictor[2 * 4 * 10];
extern const float SidMaPredictorSum[2 * 10];
extern const float SidMaPredictorSumInverse[2 * 10];
extern const int32_t SidFirstStageSubset[32];
extern const int32_t SidSecondStageSubset[2 * 16];
extern const float SidStageOneScale[2];
ENGINE_EXTERN_C_END
