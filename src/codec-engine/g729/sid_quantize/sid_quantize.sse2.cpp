// The single-precision silence-description search of the SIMD slots.
#include "codec-engine/g729/sid_quantize/sid_quantize.h"

#include "codec-engine/core/level.h"
#include "codec-engine/g729/lsp_codebook/lsp_codebook.h"
#include "codec-engine/g729/sid_quantize/sid_routine.h"

#include <float.h>

namespace engine::ENGINE_LEVEL {
namespace {

// The same search body with float sums, placed in the level's anonymous namespace so that this
// Search has internal linkage.
#define SID_REAL float
#define SID_STEP_NAME Search
#include "codec-engine/g729/sid_quantize/sid_search.inc"

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

// The exported step, which G729LspQuantize_Sse2 also passes to the shared routine as its search.
int32_t G729LspQuantizeStep_Sse2(const float * targets, const float * weights, int32_t * positions,
                                 int32_t * predictor)
{
  return Search(targets, weights, positions, predictor);
}

int32_t G729LspQuantize_Sse2(const float * lsf, float * memory, float * lsp, int32_t * indices)
{
  // Pairs the SSE2 search with the SSE2 codebook sum, so that no level mixes its kernels with
  // another's.
  return G729SidQuantizeWith(G729LspQuantizeStep_Sse2, G729LspCodebookSum_Sse2, lsf, memory, lsp, indices);
}

} // extern "C"
