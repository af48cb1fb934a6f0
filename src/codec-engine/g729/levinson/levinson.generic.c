// The generic recursion: sums, quotients and error updates in double, each
// stored value rounded to single precision.
#include "codec-engine/g729/levinson/levinson.h"

#include <math.h>

int32_t G729LevinsonDurbin_Generic(const float * r, int32_t order, float * a, float * k, float * err)
{
  const int32_t status = G729LevinsonCheck(r, order, a, k, err);
  if (status != EngineOk)
    return status;
  k[0] = (float)(-(double)r[1] / (double)r[0]);
  a[0] = 1.0f;
  a[1] = k[0];
  // For r = {1, 0.5}, k[0] = -0.5, a[1] = -0.5 and the first-order error is 1 + 0.5 x -0.5 = 0.75.
  float error = (float)((double)r[0] + (double)r[1] * k[0]);
  for (int32_t i = 2; i <= order; ++i) {
    double s = 0.0;
    for (int32_t j = 0; j < i; ++j)
      s += (double)a[j] * r[i - j];
    // A vanished error gives ki = 1, which exceeds the limit, so the next test returns instead of
    // dividing by it.
    const float ki = fabsf(error) < G729_ERROR_VANISHED ? 1.0f : (float)(-s / error);
    k[i - 1] = ki;
    if (fabsf(ki) > G729_STABILITY_LIMIT) {
      *err = G729_ERROR_FLOOR;
      return EngineUnstableFilter;
    }
    // Pairs (j, i - j) are both read before either is written, so the update runs in place.
    for (int32_t j = 1; j <= i / 2; ++j) {
      const float x = a[j];
      const float y = a[i - j];
      a[j] = (float)(x + (double)ki * y);
      a[i - j] = (float)(y + (double)ki * x);
    }
    a[i] = ki;
    // Because ki = -s / error, this equals error (1 - ki^2).
    error = (float)(error + s * ki);
    if (error <= 0.0f)
      error = G729_ERROR_FLOOR;
  }
  *err = error;
  return EngineOk;
}
