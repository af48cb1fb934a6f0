// The autocorrelation of the backward LPC analysis (order 30) through a
// hybrid window: a sine arc over the newest 35 samples, recomputed every
// frame, and an exponential tail over everything older, carried as 31
// running sums decayed by 0.5625^2 and extended once per 80-sample frame.
//
// G729HybridWindowStateSize(size): 124 bytes (31 floats). EngineNullPointer.
// G729HybridWindowStateInit(state): the 31 sums cleared. EngineNullPointer.
// G729BackwardLpcWindow(x, r, state): x[0..144] oldest first; r[0..30] =
//   the window's part over x[110..144] plus the decayed sums extended by
//   the products of x[30..109] with their partners. EngineNullPointer for
//   any null pointer (nothing written).
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"

#include <stdint.h>

enum
{
  G729HybridWindowLength = 145,
  G729HybridWindowLags = 31
};

ENGINE_EXTERN_C_BEGIN
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#include "codec-engine/g729/hybrid_window/hybrid_window.def"
#undef ENGINE_FAMILY
// W[0..144]: sin(36 c) 0.75^((109 - n) / 40) up to n = 109, then
// sin(c (145 - n)), c = 0.047783, each rounded to six decimals.
extern const float * const G729HybridWindow;
ENGINE_EXTERN_C_END
