// The saturating lagged autocorrelation (one code for the five SIMD copies)
// and the exact 64-bit energy and every-second-sample dot product (one code
// for the SSE2 and SSE3 copies) and the normalised autocorrelation of the
// SSE2 module, which no entry selects.
#include "codec-engine/g723/lag_kernel_bodies.h"
#include "codec-engine/g723/lag_kernels.h"

extern "C" {

void AutoCorrLagsRoundSatI16_Sse2(const int16_t * x, int16_t * out, int32_t n, int32_t count, int32_t shift)
{
  for (int32_t k = 1; k < count; ++k) {
    const int32_t length = n - k;
    int32_t sum = 0;
    int32_t i = 0;
    for (; i + 1 < length; i += 2)
      sum = FxSat32((int64_t)sum + FxWrapAdd(x[i] * x[i + k], x[i + 1] * x[i + 1 + k]));
    if (i < length)
      sum = FxSat32((int64_t)sum + x[i] * x[i + k]);
    out[k] = FxRoundHigh(FxSat32((int64_t)sum * ((int64_t)1 << shift)));
  }
}

void EnergyScaledI16ToI64_Sse2(const int16_t * x, int32_t n, int32_t s, int64_t * out)
{
  const int32_t shift = s <= 0 ? 0 : s > 15 ? 15 : s;
  int64_t sum = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t v = x[i] >> shift;
    sum += v * v;
  }
  *out = sum;
}

void DotProductStep2I16ToI64_Sse2(const int16_t * a, const int16_t * b, int32_t n, int64_t * out)
{
  int64_t sum = 0;
  for (int32_t i = 0; i < n; i += 2)
    sum += a[i] * b[i];
  *out = sum;
}

int32_t AutocorrNormalizedI16_Sse2(const int16_t * x, int32_t n, int32_t * r, int32_t m, int32_t * exp)
{
  return LagKernelNormalizedAutocorrelation(x, n, r, m, exp);
}

} // extern "C"
