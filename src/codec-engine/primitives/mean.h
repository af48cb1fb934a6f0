// The arithmetic mean of a float vector.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// MeanF32(src, n, mean, hint): *mean = the sum of the n floats / n, rounded
//   once to float. The generic copy sums even and odd positions of the
//   leading fours in double, then the rest; the SIMD copies sum as
//   SumF32ByHint does for the hint (1: faster, else more careful).
//   EngineNullPointer (src, then mean), then EngineBadLength for n < 1.
// MeanF32Core(src, n, hint): the SIMD copies' mean, unchecked.
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/primitives/mean.def"
#undef ENGINE_KERNEL
#undef ENGINE_FAMILY

ENGINE_EXTERN_C_END
