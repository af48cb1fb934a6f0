// The generic search: every sum in double, one sample at a time.
#include "codec-engine/g729/pitch_postfilter/pitch_postfilter.h"

// Each candidate's correlation and energy.
static void Candidates(const float * v, const double * c, const double * g, const float * taps, double * corr,
                       double * energy)
{
  // Phase 0 is stored in the side-1 half of the flat [side][phase] arrays. Its signal is v[i + 2],
  // so its correlation is c[2] and its energy is the Gram diagonal entry g[2][2].
  const int32_t later = G729PitchFractionPhases;
  corr[later] = c[2];
  energy[later] = g[4 * 2 + 2];
  for (int32_t p = 1; p < G729PitchFractionPhases; ++p) {
    const float * tap = taps + 4 * (p - 1);
    double early = 0.0, late = 0.0, e = 0.0, first = 0.0, last = 0.0;
    // Side 0 of phase p is the sum over t of tap[t] v[i + 3 - t]. Its energy is the quadratic form
    // tap' G tap, whose row entry g[4 (3 - t) + 3 - u] is <v + 3 - t, v + 3 - u>.
    for (int32_t t = 0; t < 4; ++t) {
      double row = 0.0;
      for (int32_t u = 0; u < 4; ++u)
        row += (double)tap[u] * g[4 * (3 - t) + 3 - u];
      e += tap[t] * row;
      early += tap[t] * c[3 - t];
      late += tap[t] * c[4 - t];
      // first and last are side 0's samples at i = 0 and i = 40; side 1 is the same signal moved
      // on by one sample.
      first += (double)tap[t] * v[3 - t];
      last += (double)tap[t] * v[43 - t];
    }
    corr[p] = early;
    corr[later + p] = late;
    energy[p] = e;
    // Side 1's energy slides the window: drop y_p[0]^2 and add y_p[40]^2. For example, taps (1, 0,
    // 0, 0) give g[3][3] - v[3]^2 + v[43]^2, which is <v + 4, v + 4>.
    energy[later + p] = e - first * first + last * last;
  }
}

int32_t G729PitchFractionSearch_Generic(const float * x, int32_t delay, const float * taps, int32_t * choice,
                                        double * moments)
{
  // The check returns before anything is read or written, so a null pointer or a delay below 2
  // leaves choice and moments untouched.
  const int32_t status = G729PitchFractionCheck(x, delay, taps, choice, moments);
  if (status != EngineOk)
    return status;
  // v[k] = x[k - delay - 2]; with delay >= 2 the highest sample read, v[43] = x[41 - delay], is at
  // most x[39].
  const float * v = x - delay - 2;
  double c[5], g[16], corr[2 * G729PitchFractionPhases], energy[2 * G729PitchFractionPhases];
  for (int32_t s = 0; s < 5; ++s) {
    c[s] = 0.0;
    for (int32_t i = 0; i < 40; ++i)
      c[s] += (double)x[i] * v[i + s];
  }
  // Only the first Gram row is summed directly; G729PitchFractionGram derives the other entries
  // from it and from v's edge samples.
  for (int32_t u = 0; u < 4; ++u) {
    g[u] = 0.0;
    for (int32_t i = 0; i < 40; ++i)
      g[u] += (double)v[i] * v[i + u];
  }
  G729PitchFractionGram(v, g);
  Candidates(v, c, g, taps, corr, energy);
  G729PitchFractionPick(corr, energy, choice, moments);
  return EngineOk;
}
