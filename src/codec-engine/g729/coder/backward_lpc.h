// The backward-adaptive LPC filter of 11.8 kbit/s frames, which encoder and
// decoder alike compute from the speech they have reconstructed.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The order-30 filter (31 coefficients) of the 145 newest reconstructed
// samples: the hybrid window's autocorrelations (window: its running sums),
// the backward lag window on r[1..30], r[0] at least 1.0 and the
// Levinson-Durbin recursion. An unstable recursion takes the previous
// result and reflection coefficients (recursion 31, reflection 2), else
// they are kept; a filter with a coefficient of 8 or more takes the last
// accepted one (accepted, 31), else becomes it; then a[i] x 0.98^i.
void G729BackwardLpc(const float * history, float * window, float * recursion, float * reflection, float * accepted,
                     float * filter);

#ifdef __cplusplus
}
#endif
