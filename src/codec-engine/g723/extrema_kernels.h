// Extremum kernels of the encoder's processor modules that nothing calls,
// kept so that every module is complete. They need n >= 1 and check
// nothing. A magnitude counts the most negative value as the largest
// positive one (-32768 as 32767, -2^31 as 2^31 - 1).
//
// MinIndexI32Core(x, n, min, index): the minimum and its first index.
// MinI32Core(x, n, out): the minimum.
// MinAbsI16Core / MinAbsI32Core(x, n, out): the smallest magnitude.
// MaxAbsMinMaxI16Core / MaxAbsMinMaxI32Core(x, n, out): the largest
//   magnitude, max(maximum, magnitude of the minimum).
// MinAbsIndexI16Core(x, n, out, index): the smallest magnitude and the first
//   index holding it or its negative (for 32767 also -32768).
// MaxAbsMinIndexI16Core(x, n, out, index): the largest magnitude and the
//   first index of the minimum.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/g723/extrema_kernels.def"
#undef ENGINE_KERNEL

ENGINE_EXTERN_C_END
