#include "codec-engine/g729/pitch_correlation/pitch_correlation.h"

#include "codec-engine/g729/postfilter/postfilter.h"

#include <math.h>

// The sums run in double_t, the unit's own type of at least double
// precision: on the x87 unit its registers, so that no sum is stored and
// reloaded to be rounded product by product.
static double Dot(const float * a, const float * b, int32_t n)
{
  double_t s = 0.0;
  for (int32_t i = 0; i < n; ++i)
    s += (double_t)a[i] * b[i];
  return (double)s;
}

void G729NormCorr_Generic(const float * exc, const float * x, const float * h, int32_t tMin, int32_t tMax,
                          float * corr)
{
  float y[40];
  const int32_t first = tMin - 4;
  for (int32_t n = 0; n < 40; ++n) {
    double_t s = 0.0;
    for (int32_t j = 0; j <= n; ++j)
      s += (double_t)h[j] * exc[n - j - first];
    y[n] = (float)s;
  }
  for (int32_t lag = first; lag <= tMax + 4; ++lag) {
    if (lag > first)
      G729UpdateFilteredExcitation_Generic(h, y, 40, exc[-lag]);
    corr[lag - first] = (float)(Dot(x, y, 40) / sqrt(Dot(y, y, 40) + 0.01));
  }
}
