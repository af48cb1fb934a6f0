// The generic search: every sum in double, one sample at a time.
#include "codec-engine/g729/pitch_postfilter/pitch_postfilter.h"

int32_t G729PitchFractionSearch_Generic(const float * x, int32_t delay, const float * taps, int32_t * choice,
                                        double * moments)
{
  const int32_t status = G729PitchFractionCheck(x, delay, taps, choice, moments);
  if (status != EngineOk)
    return status;
  const float * v = x - delay - 2;
  double c[5], g[16], corr[2 * G729PitchFractionPhases], energy[2 * G729PitchFractionPhases];
  for (int32_t s = 0; s < 5; ++s) {
    c[s] = 0.0;
    for (int32_t i = 0; i < 40; ++i)
      c[s] += (double)x[i] * v[i + s];
  }
  for (int32_t u = 0; u < 4; ++u) {
    g[u] = 0.0;
    for (int32_t i = 0; i < 40; ++i)
      g[u] += (double)v[i] * v[i + u];
  }
  G729PitchFractionGram(v, g);
  G729PitchFractionCandidates(v, c, g, taps, corr, energy);
  G729PitchFractionPick(corr, energy, choice, moments);
  return EngineOk;
}
