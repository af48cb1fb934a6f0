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

// out[k - 1] = (sum of x[i] x[i + k] over i <= len - k) << shift, modulo
// 2^32, for k = 1..count (0 for a shift of 32 or more).
static inline void LagKernelShiftedAutocorrelation(const int16_t * x, int32_t len, int32_t * out, int32_t count,
                                                   int32_t shift)
{
  for (int32_t k = 1; k <= count; ++k) {
    const uint32_t sum = (uint32_t)LagKernelDot(x, x + k, len - k + 1, 0);
    out[k - 1] = shift >= 32 ? 0 : (int32_t)(sum << shift);
  }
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

enum
{
  LagKernelOverflow = 12,
  LagKernelLaneLimit = 0x40000000,
  LagKernelBlock = 16
};

// The autocorrelation normalised so that 2E + 1 (E the energy) fills 31
// bits: answers LagKernelOverflow, writing nothing, when either of the two
// energy lanes (pairs of samples alternating between them) passes 2^30
// after a block of 16 samples or the energy reaches 2^30; else 0.
static inline int32_t LagKernelNormalizedAutocorrelation(const int16_t * x, int32_t n, int32_t * r, int32_t lags,
                                                         int32_t * scale)
{
  uint32_t lanes[2] = { 0, 0 };
  for (int32_t i = 0; i < n; ++i) {
    lanes[(i >> 1) & 1] += (uint32_t)(x[i] * x[i]);
    if ((i + 1) % LagKernelBlock == 0 && (lanes[0] > LagKernelLaneLimit || lanes[1] > LagKernelLaneLimit))
      return LagKernelOverflow;
  }
  const int32_t energy = (int32_t)(lanes[0] + lanes[1]);
  if (energy >= LagKernelLaneLimit)
    return LagKernelOverflow;
  const int32_t t = FxWrapAdd(FxWrapMul(energy, 2), 1);
  const int32_t e = FxNorm(t);
  *scale = e;
  r[0] = (int32_t)((uint32_t)t << e);
  for (int32_t k = 1; k < lags; ++k)
    r[k] = (int32_t)((uint32_t)FxWrapMul(LagKernelDot(x, x + k, n - k, 0), 2) << e);
  return 0;
}
