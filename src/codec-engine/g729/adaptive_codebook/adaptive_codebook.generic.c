// The generic vector: ten pairs of products per output summed in double.
#include "codec-engine/g729/adaptive_codebook/adaptive_codebook.h"

#include "codec-engine/g729/adaptive_codebook/interpolation_table.h"

int32_t G729AdaptiveCodebookVector_Generic(const int32_t * lag, float * exc)
{
  const float * x0;
  int32_t f;
  const int32_t status = G729AdaptiveCodebookStart(lag, exc, &x0, &f);
  if (status != EngineOk)
    return status;
  const float * c = G729InterpolationFilter3;
  for (int32_t j = 0; j < G729SubframeLength; ++j) {
    double sum = 0.0;
    // Ten samples after the phase point go through c[3 - f + 3i] and ten at or before it through
    // c[f + 3i]. exc[j] is written before later outputs read x0, so short lags reuse this call's
    // outputs.
    for (int32_t i = 0; i < 10; ++i)
      sum += (double)x0[j + 1 + i] * c[3 - f + 3 * i] + (double)x0[j - i] * c[f + 3 * i];
    exc[j] = (float)sum;
  }
  return EngineOk;
}
