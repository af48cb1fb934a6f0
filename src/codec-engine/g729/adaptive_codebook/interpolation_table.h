// The 1/3-resolution interpolation filter of the adaptive-codebook vector,
// c[0 .. 30] (c[10], c[20], c[30] zero), and its taps per phase: for phase
// f = 0, 1, 2 the 20 taps that multiply x0[j - 9] .. x0[j + 10], tap t =
// c[f + 3 (9 - t)] for t < 10 and c[3 - f + 3 (t - 10)] from 10 on, each row
// padded with zeros to 32 values.
#pragma once

#include "codec-engine/core/dispatch.h"

enum
{
  G729InterpolationTaps = 20,
  G729InterpolationRow = 32
};

ENGINE_EXTERN_C_BEGIN
extern const float G729InterpolationFilter3[31];
extern const float * const G729InterpolationPhaseTaps;   // 3 rows of 32
ENGINE_EXTERN_C_END
