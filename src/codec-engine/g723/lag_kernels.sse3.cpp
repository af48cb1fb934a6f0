// The normalised autocorrelation of the SSE3 module that no entry calls and
// the energies of 60-sample blocks: one code for the SSE3, SSSE3, SSE4.1 and
// AVX-enabled copies.
#include "codec-engine/g723/lag_kernel_bodies.h"
#include "codec-engine/g723/lag_kernels.h"

extern "C" {

int32_t AutocorrelationNormalizedI16_Sse3(const int16_t * x, int32_t n, int32_t * r, int32_t lags, int32_t * scale)
{
  return LagKernelNormalizedAutocorrelation(x, n, r, lags, scale);
}

void BlockEnergiesI16Len60Core_Sse3(const int16_t * blocks, int32_t * out, int32_t count)
{
  enum { Block = 60 };
  for (int32_t i = 0; i < count; ++i)
    out[i] = LagKernelDot(blocks + Block * i, blocks + Block * i, Block, 0);
}

} // extern "C"
