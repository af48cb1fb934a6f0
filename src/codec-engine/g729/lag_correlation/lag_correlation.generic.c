/*
 * Generic copy: every call takes the double-precision scalar path, whatever the sizes.
 */
#include "codec-engine/g729/lag_correlation/lag_correlation.h"

void CorrelateBackwardLagsF32_Generic(const float * x, int32_t len, const float * y, float * out, int32_t lags)
{
  G729CorrelateLagsScalar(x, len, y, out, lags);
}
