// The generic grid search: values, bisections and roots in double.
#include "codec-engine/g729/lsp_conversion/lpc_to_lsp.h"

#include "codec-engine/g729/lsp_conversion/lsp_checks.h"
#include "codec-engine/g729/lsp_conversion/lsp_grids.h"

// The included search is written over LSP_REAL; double gives this copy double-precision values,
// bisections and roots.
#define LSP_REAL double
#define LSP_SEARCH_NAME GridSearch
#include "codec-engine/g729/lsp_conversion/lsp_grid_search.inc"

void G729LspGridSearch_Generic(const float * a, const float * prev, const float * grid, float * lsp,
                               int32_t intervals, int32_t bisections)
{
  GridSearch(a, prev, grid, lsp, intervals, bisections);
}

int32_t G729LpcToLspFine_Generic(const float * a, const float * prev, float * lsp)
{
  // The search runs only after the checks pass, and their status is returned either way.
  const int32_t status = G729LspConversionCheck(a, prev, lsp);
  if (status == EngineOk)
    G729LspGridSearch_Generic(a, prev, G729LspGrid60, lsp, 60, 4);
  return status;
}

int32_t G729LpcToLsp_Generic(const float * a, const float * prev, float * lsp)
{
  const int32_t status = G729LspConversionCheck(a, prev, lsp);
  // This is coarser than the fine variant, with 50 grid intervals and 2 bisections per root.
  if (status == EngineOk)
    G729LspGridSearch_Generic(a, prev, G729LspGrid50, lsp, 50, 2);
  return status;
}
