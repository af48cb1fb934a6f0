// The slot-0 "10II" filter: the whole block in transposed direct form, two
// samples per step, every intermediate at the unit's working precision;
// only the outputs and the stored delay values are rounded to float.
#include "codec-engine/filter/iir/iir_cores.h"

static void OneSamplePerStep(float * data, int32_t len, const float * b, const float * a, float * d, int32_t n)
{
  for (int32_t k = 0; k < len; ++k) {
    const double x = data[k];
    const double y = b[0] * x + d[0];
    for (int32_t i = 0; i < n; ++i)
      d[i] = (float)((d[i + 1] + b[i + 1] * x) - a[i + 1] * y);
    data[k] = (float)y;
  }
}

// After x0 and x1, d[i] = d[i + 2] + (b[i + 1] x1 - a[i + 1] y1)
// + (b[i + 2] x0 - a[i + 2] y0), the terms beyond the order absent.
void IirOrderNBlock_Generic(float * data, int32_t len, IirState * state)
{
  const int32_t n = state->order;
  const float * b = state->taps;
  const float * a = state->taps + n;
  float * d = state->delayLine;
  if (n <= 1) {
    OneSamplePerStep(data, len, b, a, d, n);
    return;
  }
  int32_t k = 0;
  for (; k + 2 <= len; k += 2) {
    const double x0 = data[k];
    const double x1 = data[k + 1];
    const double y0 = b[0] * x0 + d[0];
    const double y1 = b[0] * x1 + ((d[1] + b[1] * x0) - a[1] * y0);
    for (int32_t i = 0; i < n; ++i) {
      double next = (i + 2 < n ? (double)d[i + 2] : 0.0) + (b[i + 1] * x1 - a[i + 1] * y1);
      if (i + 2 <= n)
        next += b[i + 2] * x0 - a[i + 2] * y0;
      d[i] = (float)next;
    }
    data[k] = (float)y0;
    data[k + 1] = (float)y1;
  }
  OneSamplePerStep(data + k, len - k, b, a, d, n);
}
