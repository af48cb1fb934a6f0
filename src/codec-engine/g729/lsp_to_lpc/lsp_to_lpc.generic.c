// The generic conversion and weighted sum, in double.
#include "codec-engine/g729/lsp_to_lpc/lsp_to_lpc.h"

#include "codec-engine/primitives/checks.h"

// Instantiates the shared polynomial expansion in double, under the name Convert.
#define LPC_REAL double
#define LPC_CONVERT_NAME Convert
#include "codec-engine/g729/lsp_to_lpc/lsp_polynomial.inc"

int32_t G729LspToLpc_Generic(const float * q, float * a)
{
  if (!q || !a)
    return EngineNullPointer;
  Convert(q, a);
  return EngineOk;
}

int32_t G729WeightedSum_Generic(const float * x, float wx, const float * y, float wy, float * out, int32_t n)
{
  // x is checked here. CheckVectors then covers y, out and n.
  const int32_t status = x ? CheckVectors(y, out, n) : EngineNullPointer;
  if (status != EngineOk)
    return status;
  for (int32_t i = 0; i < n; ++i)
    out[i] = (float)((double)wx * x[i] + (double)wy * y[i]);
  return EngineOk;
}
