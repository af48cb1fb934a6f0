// The single-precision grid search of every SIMD slot.
#include "codec-engine/g729/lsp_conversion/lpc_to_lsp.h"

#include "codec-engine/core/level.h"
#include "codec-engine/g729/lsp_conversion/lsp_checks.h"
#include "codec-engine/g729/lsp_conversion/lsp_grids.h"

namespace engine::ENGINE_LEVEL {
namespace {

// Instantiates the same search body in float, inside an anonymous namespace of the level
// namespace, so each slot's copy stays internal to it.
#define LSP_REAL float
#define LSP_SEARCH_NAME GridSearch
#include "codec-engine/g729/lsp_conversion/lsp_grid_search.inc"

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

// The exported unchecked search; callers pass a grid from lsp_grids.h together with its interval
// count.
void G729LspGridSearch_Sse2(const float * a, const float * prev, const float * grid, float * lsp,
                            int32_t intervals, int32_t bisections)
{
  GridSearch(a, prev, grid, lsp, intervals, bisections);
}

int32_t G729LpcToLspFine_Sse2(const float * a, const float * prev, float * lsp)
{
  // The fine variant runs 60 intervals and 4 bisections on the 60-interval grid, only when the
  // checks pass.
  const int32_t status = G729LspConversionCheck(a, prev, lsp);
  if (status == EngineOk)
    G729LspGridSearch_Sse2(a, prev, G729LspGrid60, lsp, 60, 4);
  return status;
}

int32_t G729LpcToLsp_Sse2(const float * a, const float * prev, float * lsp)
{
  const int32_t status = G729LspConversionCheck(a, prev, lsp);
  if (status == EngineOk)
    G729LspGridSearch_Sse2(a, prev, G729LspGrid50, lsp, 50, 2);
  return status;
}

} // extern "C"
