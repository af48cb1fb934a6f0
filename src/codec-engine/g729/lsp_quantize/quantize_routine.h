// The speech-frame quantiser, one routine for every level: each copy passes
// its own stage kernels and codebook copies. Double-precision evaluation,
// single-precision storage.
#pragma once

#include "codec-engine/core/status.h"
#include "codec-engine/g729/lsp_codebook/lsp_steps.h"
#include "codec-engine/g729/lsp_conversion/lsp_frequencies.h"

#include <math.h>

// Stage one writes the nearest first-stage entry and its distance.
typedef int32_t (*G729LspStage1)(const float * target, float * minDist, int32_t * entry);
// Stage two writes two distances and two half indices, lower then upper.
typedef int32_t (*G729LspStage2)(const float * target, int32_t first, const float * weights, float * minDists,
                                 int32_t * halves);
typedef int32_t (*G729LspSum)(int32_t first, const int32_t * halves, float * dst);
typedef void (*G729LspRebuild)(const int32_t * indices, const float * memory, float * lsf, float * residual);

// The per-slot routines the shared quantiser calls in order: stage1, stage2, codebookSum,
// reconstruct.
typedef struct
{
  G729LspStage1 stage1;
  G729LspStage2 stage2;
  G729LspSum codebookSum;
  G729LspRebuild reconstruct;
} G729LspQuantizerKernels;

static inline int32_t G729LspQuantizeWith(const G729LspQuantizerKernels * kernels, const float * lsp,
                                          const float * memory, float * residual, float * lspOut, int32_t * packed)
{
  // Every pointer is checked before any output is written, so a refused call writes nothing.
  if (!lsp || !memory || !lspOut || !packed || !residual)
    return EngineNullPointer;
  float f[10], w[10];
  // The weights come from the input LSFs and serve both predictors.
  G729LspToLsf(lsp, f, 10);
  G729LspWeights(f, w);
  int32_t indices[2][4];
  double error[2];
  for (int32_t m = 0; m < 2; ++m) {
    // Twelve zeroed, 16-byte aligned floats, as the stage-one kernels read them. The residual
    // fills only the first ten.
    float target[12] __attribute__((aligned(16))) = { 0 };
    G729LspResidual(f, memory, LspMaPredictor, LspMaPredictorSumInverse, m, target);
    float distance[2];
    indices[m][0] = m;
    // distance[0] from stage one is overwritten by stage two. Only the indices are used
    // afterwards.
    kernels->stage1(target, distance, &indices[m][1]);
    // The lower and upper halves land in indices[m][2] and indices[m][3].
    kernels->stage2(target, indices[m][1], w, distance, &indices[m][2]);
    float b[10];
    kernels->codebookSum(indices[m][1], &indices[m][2], b);
    G729LspRearrange(b, 0.0012f);
    G729LspRearrange(b, 0.0006f);
    double e = 0.0;
    for (int32_t j = 0; j < 10; ++j) {
      // The error weighs the codebook-minus-target difference by the predictor's per-coefficient
      // sum factor and by w.
      const double d = ((double)b[j] - target[j]) * LspMaPredictorSum[10 * m + j];
      e += w[j] * d * d;
    }
    error[m] = e;
  }
  // Predictor 1 wins only on a strictly smaller error, so a tie or NaN picks 0.
  const int32_t best = error[0] > error[1] ? 1 : 0;
  // For example, predictor 1 with first entry 37 packs 128 + 37 = 165, and halves 5 and 12 pack 5
  // * 32 + 12 = 172.
  packed[0] = best * 128 + indices[best][1];
  packed[1] = indices[best][2] * 32 + indices[best][3];
  float quantized[10];
  // Only the winner is rebuilt. residual receives the vector the caller shifts into memory, which
  // is read here but never written.
  kernels->reconstruct(indices[best], memory, quantized, residual);
  G729LspToCosines(quantized, lspOut);
  return EngineOk;
}
