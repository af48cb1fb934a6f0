/*
 * Generic cosine conversion: after the pointer and length checks, one C library cos per value in
 * double, rounded to float.
 */
#include "codec-engine/g729/lsp_conversion/lsf_to_lsp.h"

#include <math.h>

int32_t G729LsfToLsp_Generic(const float * lsf, float * lsp, int32_t n)
{
  const int32_t status = G729LsfToLspCheck(lsf, lsp, n);
  if (status != EngineOk)
    return status;
  for (int32_t i = 0; i < n; ++i)
    lsp[i] = (float)cos((double)lsf[i]);
  return EngineOk;
}
