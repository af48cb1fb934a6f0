/*
 * Converts LSP cosines to LSF angles by taking each element's arc cosine in double, then rounding
 * it to float.
 */
#include "codec-engine/g729/lsp_conversion/lsp_frequencies.h"

#include <math.h>

extern "C" {

void G729LspToLsf(const float * lsp, float * lsf, int32_t n)
{
  // If n is 0 or negative, nothing is written.
  for (int32_t i = 0; i < n; ++i)
    lsf[i] = static_cast<float>(acos(static_cast<double>(lsp[i])));
}

} // extern "C"
