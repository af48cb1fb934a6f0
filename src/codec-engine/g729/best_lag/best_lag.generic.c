// The generic searches: each correlation in double, a strict scan.
#include "codec-engine/g729/best_lag/best_lag.h"

int32_t G729BestLagCrossCorr_Generic(const float * x, const float * y, int32_t n, int32_t maxLag, double * max,
                                     int32_t * lag)
{
  const int32_t status = G729BestLagCrossCheck(x, y, n, maxLag, max, lag);
  if (status != EngineOk)
    return status;
  // Starting at the lowest finite float lets the first finite correlation replace it.
  double best = G729_LOWEST_FLOAT;
  int32_t bestLag = 0;
  // The downward scan with a strict > is what keeps the largest lag among equal maxima. bestLag
  // starts at 0, so NaN correlations leave a lag inside the range.
  for (int32_t l = maxLag; l >= 0; --l) {
    double c = 0.0;
    for (int32_t i = 0; i < n; ++i)
      c += (double)x[i] * y[l + i];
    if (c > best) {
      best = c;
      bestLag = l;
    }
  }
  *max = best;
  *lag = bestLag;
  return EngineOk;
}

int32_t G729BestLagAutoCorr_Generic(const float * x, int32_t n, int32_t minLag, int32_t maxLag, float * max,
                                    int32_t * lag)
{
  const int32_t status = G729BestLagAutoCheck(x, n, max, lag);
  if (status != EngineOk)
    return status;
  double best = G729_LOWEST_FLOAT;
  int32_t bestLag = minLag < maxLag ? minLag : 0;
  // x[i - l] reads up to maxLag - 1 samples before x, so the caller must hold that history. The
  // upward scan with a strict > keeps the smallest lag among equal maxima.
  for (int32_t l = minLag; l < maxLag; ++l) {
    double r = 0.0;
    for (int32_t i = 0; i < n; ++i)
      r += (double)x[i] * x[i - l];
    if (r > best) {
      best = r;
      bestLag = l;
    }
  }
  *max = (float)best;
  *lag = bestLag;
  return EngineOk;
}
