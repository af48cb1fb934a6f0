// The generic quantiser: distances summed in double.
#include "codec-engine/g729/lsp_quantize/lsp_quantize.h"

#include "codec-engine/g729/lsp_codebook/lsp_codebook.h"
#include "codec-engine/g729/lsp_quantize/quantize_routine.h"

#include <float.h>

// Full first-stage search by squared distance over ten target values. The sum is formed in double
// and compared as float.
int32_t G729LspQuantizeFromCosStage1_Generic(const float * target, float * minDist, int32_t * entry)
{
  float best = FLT_MAX;
  int32_t bestEntry = 0;
  for (int32_t e = 0; e < G729LspFirstStageSize; ++e) {
    // Rows are G729LspFirstStageStride floats apart, and only the first ten of each row are read.
    const float * row = LspFirstStageCodebook + G729LspFirstStageStride * e;
    double sum = 0.0;
    for (int32_t j = 0; j < 10; ++j) {
      const double d = (double)target[j] - row[j];
      sum += d * d;
    }
    // Strict < keeps the lowest entry among equal distances. A NaN distance never wins, so all-NaN
    // input leaves entry 0 and FLT_MAX.
    if ((float)sum < best) {
      best = (float)sum;
      bestEntry = e;
    }
  }
  *minDist = best;
  *entry = bestEntry;
  return EngineOk;
}

// Searches the lower and upper second-stage halves independently against target - cb1[first],
// weighting each squared difference by its coefficient's weight.
int32_t G729LspQuantizeFromCosStage2_Generic(const float * target, int32_t first, const float * weights,
                                            float * minDists, int32_t * halves)
{
  const float * row = LspFirstStageCodebook + G729LspFirstStageStride * first;
  for (int32_t half = 0; half < 2; ++half) {
    float best = FLT_MAX;
    int32_t bestEntry = 0;
    for (int32_t i = 0; i < G729LspSecondStageSize; ++i) {
      double sum = 0.0;
      for (int32_t j = G729LspHalf * half; j < G729LspHalf * (half + 1); ++j) {
        // Second-stage rows hold ten values. Half 0 reads columns below G729LspHalf, and half 1
        // reads the next G729LspHalf columns.
        const double d = ((double)target[j] - row[j]) - LspSecondStageCodebook[10 * i + j];
        sum += weights[j] * d * d;
      }
      if ((float)sum < best) {
        best = (float)sum;
        bestEntry = i;
      }
    }
    minDists[half] = best;
    halves[half] = bestEntry;
  }
  return EngineOk;
}

int32_t G729LspQuantizeFromCos_Generic(const float * lsp, const float * memory, float * residual, float * lspOut,
                                       int32_t * packed)
{
  // The generic kernels handed to the shared routine, which tries both predictors and does the
  // null checks.
  const G729LspQuantizerKernels kernels = { G729LspQuantizeFromCosStage1_Generic,
                                            G729LspQuantizeFromCosStage2_Generic, G729LspCodebookSum_Generic,
                                            G729LspReconstruct_Generic };
  return G729LspQuantizeWith(&kernels, lsp, memory, residual, lspOut, packed);
}
