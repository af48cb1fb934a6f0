// The 1/3-resolution interpolation filter of the adaptive-codebook vector,
// c[0 .. 30] (c[10], c[20], c[30] zero), and its taps per phase: for phase
// f = 0, 1, 2 the 20 taps that multiply x0[j - 9] .. x0[j + 10], tap t =
// c[f + 3 (9 - t)] for t < 10 and c[3 - f + 3 (t - 10)] from 10 on, each row
// padded with zeros to 32 values.
// The same taps by alignment: for each phase, four rows of 24 values, row a
// holding a zeros, the phase's 20 taps and 4 - a zeros, so that the row
// multiplies six aligned blocks of four samples from the boundary a samples
// before x0[j - 9] (rows for 0, 4, 8 and 12 bytes past it).
#pragma once

#include "codec-engine/core/dispatch.h"

enum
{
  G729InterpolationTaps = 20,
  G729InterpolationRow = 32,
  G729InterpolationAlignedRow = 24
};

ENGINE_EXTERN_C_BEGIN
extern const float G729InterpolationFilter3[31];
extern const float * const G729InterpolationPhaseTaps;   // 3 rows of 32
extern const float G729InterpolationPhaseTapsByAlignment[3][4][G729InterpolationAlignedRow];
ENGINE_EXTERN_C_END
