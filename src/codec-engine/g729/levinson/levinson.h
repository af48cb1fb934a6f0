// The Levinson-Durbin recursion of the G.729 coder: autocorrelations r[0..p]
// to the prediction-error filter A(z) = 1 + a[1] z^-1 + ... + a[p] z^-p, its
// reflection coefficients and the final prediction error.
//
// G729LevinsonDurbin(r, order, a, k, err): EngineNullPointer, then
// EngineBadLength for order < 1, nothing written; EngineOk when the
// recursion reached the order; EngineUnstableFilter when a reflection
// coefficient (from the second on) exceeded the stability limit in magnitude
// or the error vanished: k[0..i-1] written, a[0..i-1] the solution of order
// i - 1, a[i..order] untouched, err = 0.001. The generic copy sums and
// divides in double; the SIMD copies work in single precision.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"

#include <stdint.h>

// |k| above this stops the recursion (0.999451 as a float, bits 3F7FDC05).
#define G729_STABILITY_LIMIT 0x1.ffb80ap-1f
// The error put in place of one that falls to zero or below.
#define G729_ERROR_FLOOR 0.001f
// Below this (zero or subnormal) the error counts as vanished.
#define G729_ERROR_VANISHED 0x1p-126f

static inline int32_t G729LevinsonCheck(const float * r, int32_t order, const float * a, const float * k,
                                        const float * err)
{
  if (!r || !a || !k || !err)
    return EngineNullPointer;
  return order < 1 ? EngineBadLength : EngineOk;
}

ENGINE_EXTERN_C_BEGIN
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#include "codec-engine/g729/levinson/levinson.def"
#undef ENGINE_FAMILY
ENGINE_EXTERN_C_END
