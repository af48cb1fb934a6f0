// The long-term post-filter's choice among the signals lagging a subframe
// by an integer delay and by the eighths around it.
//
// G729PitchFractionSearch(x, delay, taps, choice, moments): x[0 .. 39] is
//   the subframe, with history back to x[-delay - 2]. The candidates are the
//   signal x[i - delay] (phase 0) and, for each phase p = 1 .. 7 and side
//   s = 0, 1, the signal y_p[i + s], where
//     y_p[n] = sum over t = 0 .. 3 of taps[4 (p - 1) + t] x[n - delay + 1 - t],
//   which approximates x at the delay delay + 1 - s - p / 8. Each has its
//   correlation c with x[0 .. 39] (a negative one counts as 0) and its
//   energy e, both summed in double precision from the samples as they are:
//   y_p is never rounded to float. Visiting phase 0, then phases 1 .. 7 with
//   side 0 before side 1, a candidate replaces the best so far when
//   c^2 e_best > c_best^2 e. choice = { phase, side } of the best (side 1
//   for phase 0), moments = { c, e } of the best and the energy of phase 0.
//   EngineNullPointer for a null pointer, EngineBadPitchLag for a delay
//   below 2; nothing is written then.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"

#include <stdint.h>

enum
{
  G729PitchFractionPhases = 8   // phase 0, the integer delay, and seven eighths
};

static inline int32_t G729PitchFractionCheck(const float * x, int32_t delay, const float * taps,
                                             const int32_t * choice, const double * moments)
{
  if (!x || !taps || !choice || !moments)
    return EngineNullPointer;
  return delay < 2 ? EngineBadPitchLag : EngineOk;
}

// The lagged window v[k] = x[k - delay - 2], k = 0 .. 43, serves every
// candidate: phase 0 is v[i + 2], side 0 of phase p sums taps t over
// v[i + 3 - t], side 1 over v[i + 4 - t]. A copy supplies the correlations
// c[s] = <x, v + s>, s = 0 .. 4, and the first row of the window's Gram
// matrix, g[u] = <v, v + u>, u = 0 .. 3 (sums over i = 0 .. 39); the rest
// follows from them. Candidates are kept [side][phase], flat; side 1's
// energy is side 0's without the first sample of y_p and with sample 40
// instead.

// The Gram matrix g[4 s + u] = <v + s, v + u> from its first row, each entry
// from the one before it on its diagonal: the window moved on by a sample.
static inline void G729PitchFractionGram(const float * v, double * g)
{
  for (int32_t s = 1; s < 4; ++s) {
    g[4 * s] = g[s];
    for (int32_t u = s; u < 4; ++u) {
      g[4 * s + u] = g[4 * (s - 1) + u - 1] - (double)v[s - 1] * v[u - 1] + (double)v[39 + s] * v[39 + u];
      g[4 * u + s] = g[4 * s + u];
    }
  }
}

// The choice among the candidates.
static inline void G729PitchFractionPick(const double * corr, const double * energy, int32_t * choice,
                                         double * moments)
{
  const int32_t later = G729PitchFractionPhases;
  double c = corr[later] < 0.0 ? 0.0 : corr[later], e = energy[later];
  int32_t phase = 0, side = 1;
  for (int32_t p = 1; p < G729PitchFractionPhases; ++p) {
    for (int32_t s = 0; s < 2; ++s) {
      const double ci = corr[later * s + p] < 0.0 ? 0.0 : corr[later * s + p], ei = energy[later * s + p];
      if (ci * ci * e > c * c * ei) {
        c = ci;
        e = ei;
        phase = p;
        side = s;
      }
    }
  }
  choice[0] = phase;
  choice[1] = side;
  moments[0] = c;
  moments[1] = e;
  moments[2] = energy[later];
}

ENGINE_EXTERN_C_BEGIN
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#include "codec-engine/g729/pitch_postfilter/pitch_postfilter.def"
#undef ENGINE_FAMILY
ENGINE_EXTERN_C_END
