// The generic silence-description quantiser: distances summed in double.
#include "codec-engine/g729/sid_quantize/sid_quantize.h"

#include "codec-engine/g729/lsp_codebook/lsp_codebook.h"
#include "codec-engine/g729/sid_quantize/sid_routine.h"

#include <float.h>

// Instantiates the shared search body with double distances under the name Search; the SSE2 build
// includes the same body with float.
#define SID_REAL double
#define SID_STEP_NAME Search
#include "codec-engine/g729/sid_quantize/sid_search.inc"

int32_t G729LspQuantizeStep_Generic(const float * targets, const float * weights, int32_t * positions,
                                    int32_t * predictor)
{
  return Search(targets, weights, positions, predictor);
}

// Runs the shared quantiser with the generic step and the generic codebook sum.
int32_t G729LspQuantize_Generic(const float * lsf, float * memory, float * lsp, int32_t * indices)
{
  return G729SidQuantizeWith(G729LspQuantizeStep_Generic, G729LspCodebookSum_Generic, lsf, memory, lsp, indices);
}
