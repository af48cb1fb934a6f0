/*
 * Generic decoder steps: speech-frame indices to LSFs, erased-frame memory update, and
 * silence-description indices to LSP cosines. Each step shifts the MA memory once, after its
 * checks pass.
 */
#include "codec-engine/g729/lsp_decode/lsp_decode.h"

#include "codec-engine/core/status.h"
#include "codec-engine/g729/lsp_codebook/lsp_codebook.h"
#include "codec-engine/g729/lsp_codebook/lsp_steps.h"

int32_t G729LspDecodeLsf_Generic(const int32_t * indices, float * memory, float * lsf)
{
  /* The pointers are checked before any work, so a refused call leaves the memory untouched. */
  if (!indices || !memory || !lsf)
    return EngineNullPointer;
  float b[10];
  /* Fills lsf and also the codebook vector b, which becomes the newest memory row. */
  G729LspReconstruct_Generic(indices, memory, lsf, b);
  G729LspShiftMemory(memory, b);
  return EngineOk;
}

int32_t G729LspPrevExtract_Generic(int32_t predictor, float * memory, const float * lsf)
{
  if (!memory || !lsf)
    return EngineNullPointer;
  /* Checked after the pointers, so a null pointer is reported ahead of a bad predictor. */
  if (predictor != 0 && predictor != 1)
    return EngineBadPitchLag;
  float r[10];
  G729LspResidual(lsf, memory, LspMaPredictor, LspMaPredictorSumInverse, predictor, r);
  G729LspShiftMemory(memory, r);
  return EngineOk;
}

int32_t G729LspDecode_Generic(const int32_t * indices, float * memory, float * lsp)
{
  if (!indices || !memory || !lsp)
    return EngineNullPointer;
  /* The mask keeps the 4-bit field. For example, 21 & 15 = 5. */
  const int32_t second = indices[2] & 15;
  /* The lower and upper halves come from two blocks of the subset table, G729SidSecondStageSize
     entries apart. */
  const int32_t halves[2] = { SidSecondStageSubset[second], SidSecondStageSubset[G729SidSecondStageSize + second] };
  float b[10], f[10];
  G729LspCodebookSum_Generic(SidFirstStageSubset[indices[1] & 31], halves, b);
  G729LspRearrange(b, 0.0012f);
  /* Prediction runs before the shift, so the memory still holds only earlier frames. */
  G729LspPredict(b, memory, SidMaPredictor, SidMaPredictorSum, indices[0] & 1, f);
  G729LspShiftMemory(memory, b);
  /* The memory already holds b, so stabilising f does not change what is stored. */
  G729LspStabilize(f);
  G729LspToCosines(f, lsp);
  return EngineOk;
}
