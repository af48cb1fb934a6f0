// The encoder's analysis routines of the full modes (8 kbit/s full search,
// 6.4 and 11.8 kbit/s): the adaptive perceptual weighting factors and the
// open- and closed-loop pitch searches.
#pragma once

#include "codec-engine/g729/coder/coder_state.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// gammas[2 sub + 0] = gamma1, gammas[2 sub + 1] = gamma2 of both subframes
// from the frame's first two reflection coefficients k and the LSF of the
// subframes (lsf[0..9] interpolated, lsf[10..19] new); keeps the log-area
// ratios and the flat-spectrum flag in the state.
void G729WeightingGammas(G729EncoderState * state, const float * k, const float * lsf, float * gammas);
// The open-loop lag of the weighted speech wsp[0..79] (143 samples of
// history before it): the best normalised correlation of 80..143, then
// 40..79, then 20..39, a shorter range winning above 0.85 of the reference.
int32_t G729OpenLoopPitchFull(const float * wsp);
// The correlation at lag + fraction / 3 (fraction -2 .. 2) from corr, which
// points at the integer lag's value (four neighbours each side are read).
float G729InterpolCorr(const float * corr, int32_t fraction);
// Closed-loop lag and fraction in tMin .. tMax; the adaptive vector at them
// is left in exc[0..39]. lowRate limits the second subframe's fractions as
// the 6.4 kbit/s mode does.
void G729PitchSearch(const float * x, const float * h, float * exc, int32_t tMin, int32_t tMax, int32_t subframe,
                     int32_t lowRate, int32_t * lag, int32_t * fraction);

#ifdef __cplusplus
}
#endif
