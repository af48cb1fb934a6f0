/*
 * Generic LSP kernels: a checked codebook sum, and the unchecked rebuilding of a quantised LSF
 * vector from its indices.
 */
#include "codec-engine/g729/lsp_codebook/lsp_codebook.h"

#include "codec-engine/core/status.h"
#include "codec-engine/g729/lsp_codebook/lsp_steps.h"

int32_t G729LspCodebookSum_Generic(int32_t first, const int32_t * halves, float * dst)
{
  if (!halves || !dst)
    return EngineNullPointer;
  if (first < 0 || first >= G729LspFirstStageSize || halves[0] < 0 || halves[0] >= G729LspSecondStageSize ||
      halves[1] < 0 || halves[1] >= G729LspSecondStageSize)
    return EngineBadCode;
  G729LspCodebookVector(first, halves[0], halves[1], dst);
  return EngineOk;
}

void G729LspReconstruct_Generic(const int32_t * indices, const float * memory, float * lsf, float * residual)
{
  /* Masking to 1, 7, 5 and 5 bits keeps each index inside its table. */
  const int32_t m = indices[0] & 1;
  G729LspCodebookVector(indices[1] & 127, indices[2] & 31, indices[3] & 31, lsf);
  G729LspRearrange(lsf, 0.0012f);
  G729LspRearrange(lsf, 0.0006f);
  /* The residual takes the rearranged vector before prediction overwrites lsf in place. */
  for (int32_t j = 0; j < 10; ++j)
    residual[j] = lsf[j];
  G729LspPredict(lsf, memory, LspMaPredictor, LspMaPredictorSum, m, lsf);
  G729LspStabilize(lsf);
}
