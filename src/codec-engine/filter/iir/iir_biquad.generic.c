// The slot-0 direct-form section and "92II" cascade: sums at the unit's
// working precision, the two previous outputs carried unrounded, each output
// rounded to float as it is written.
#include "codec-engine/filter/iir/iir_cores.h"

// coefficients: the section's normalised b0, b1, b2, a1, a2.
void IirBiquadSection_Generic(const float * src, float * dst, int32_t count, const float * coefficients,
                              float * history)
{
  const float * c = coefficients;
  float x2 = history[0], x1 = history[1];
  double y2 = history[2], y1 = history[3];
  for (int32_t k = 0; k < count; ++k) {
    const float x = src[k];
    const double y = (((c[1] * (double)x1 + c[2] * (double)x2) - c[3] * y1) - c[4] * y2) + c[0] * (double)x;
    dst[k] = (float)y;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
  }
  history[0] = x2;
  history[1] = x1;
  history[2] = (float)y2;
  history[3] = (float)y1;
}

int32_t IirBiquadDf1Cascade_Generic(const float * src, float * dst, int32_t count, IirState * state)
{
  for (int32_t s = 0; s < state->sectionCount; ++s)
    IirBiquadSection_Generic(s == 0 ? src : dst, dst, count, state->taps + 5 * s, state->delayLine + 4 * s);
  return EngineOk;
}
