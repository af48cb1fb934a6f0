// The normalised correlations of the closed-loop pitch search of the full
// modes (8 kbit/s full search, 6.4 and 11.8 kbit/s).
//
// G729NormCorr(exc, x, h, tMin, tMax, corr): corr[k - tMin + 4] =
//   <x, y_k> / sqrt(<y_k, y_k> + 0.01) for k = tMin - 4 .. tMax + 4, y_k the
//   excitation exc[-k ..] filtered by h (h[0] = 1): y of the first lag by a
//   zero-state convolution, then lag by lag by the filtered-excitation
//   update. Convolution and correlations sum in double precision; y is kept
//   in single precision. No checks: the encoder's pitch search is the only
//   caller.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#include "codec-engine/g729/pitch_correlation/pitch_correlation.def"
#undef ENGINE_FAMILY
ENGINE_EXTERN_C_END
