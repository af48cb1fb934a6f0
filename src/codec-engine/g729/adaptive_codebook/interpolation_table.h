// The 1/3-resolution interpolation filter of the adaptive-codebook vector:
// c[0 .. 30], taps at steps of a third of a sample.
#pragma once

#include "codec-engine/core/dispatch.h"

ENGINE_EXTERN_C_BEGIN
extern const float G729InterpolationFilter3[31];
ENGINE_EXTERN_C_END
