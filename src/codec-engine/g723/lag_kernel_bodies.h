// The bodies that the lag kernels' copies at several processor levels share
// (lag_kernels.h gives what they compute).
#pragma once

#include "codec-engine/g723/fixed_point.h"

#include <stdint.h>

// The sum of a[i] b[i + lag] over i < n, modulo 2^32.
static inline int32_t LagKernelDot(const int16_t * a, const int16_t * b, int32_t n, int32_t lag)
{
  uint32_t sum = 0;
  for (int32_t i = 0; i < n; ++i)
    sum += (uint32_t)(a[i] * b[i + lag]);
  return (int32_t)sum;
}

static inline int32_t LagKernelBestBackLag(const int16_t * a, int32_t n, const int16_t * b, int32_t lags, int32_t * max)
{
  int32_t best = INT32_MIN, bestLag = 0;
  for (int32_t k = 0; k < lags; ++k) {
    const int32_t c = LagKernelDot(a, b, n, -k);
    if (c > best) {
      best = c;
      bestLag = k;
    }
  }
  *max = FxDouble(best);
  return bestLag;
}

static inline void LagKernelForwardDoubled(const int16_t * a, int32_t n, const int16_t * b, int32_t * out, int32_t count)
{
  for (int32_t k = 0; k < count; ++k)
    out[k] = FxDouble(LagKernelDot(a, b, n, k));
}
