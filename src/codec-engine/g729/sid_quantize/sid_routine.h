// The silence-description quantiser, one routine for every level: each copy
// passes its own search and codebook copies.
#pragma once

#include "codec-engine/core/status.h"
#include "codec-engine/g729/lsp_codebook/lsp_steps.h"

// These pointer types let each level hand its own search and codebook sum to the one routine
// below.
typedef int32_t (*G729SidSearch)(const float * targets, const float * weights, int32_t * positions,
                                 int32_t * predictor);
typedef int32_t (*G729SidCodebookSum)(int32_t first, const int32_t * halves, float * dst);

static inline int32_t G729SidQuantizeWith(G729SidSearch search, G729SidCodebookSum codebookSum, const float * lsf,
                                          float * memory, float * lsp, int32_t * indices)
{
  // All four pointers are checked before indices or memory is written.
  if (!lsf || !indices || !memory || !lsp)
    return EngineNullPointer;
  float w[10], targets[20];
  G729LspWeights(lsf, w);
  // One residual target per predictor, ten values each, predictor 0's first, in the layout the
  // search expects.
  for (int32_t m = 0; m < 2; ++m)
    G729LspResidual(lsf, memory, SidMaPredictor, SidMaPredictorSumInverse, m, targets + 10 * m);
  int32_t positions[2], predictor;
  search(targets, w, positions, &predictor);
  indices[0] = predictor;
  indices[1] = positions[0];
  indices[2] = positions[1];
  // The second-stage position selects two subset entries: one from the table's first half and one
  // offset by G729SidSecondStageSize.
  const int32_t halves[2] = { SidSecondStageSubset[positions[1]],
                              SidSecondStageSubset[G729SidSecondStageSize + positions[1]] };
  float b[10], f[10];
  codebookSum(SidFirstStageSubset[positions[0]], halves, b);
  G729LspRearrange(b, 0.0012f);
  // Prediction reads the memory before G729LspShiftMemory stores b into it, so these two calls
  // must stay in this order.
  G729LspPredict(b, memory, SidMaPredictor, SidMaPredictorSum, predictor, f);
  G729LspShiftMemory(memory, b);
  G729LspStabilize(f);
  G729LspToCosines(f, lsp);
  return EngineOk;
}
