// The saturating lagged autocorrelation that no entry selects: one code for
// the five SIMD copies.
#include "codec-engine/g723/fixed_point.h"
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

} // extern "C"
