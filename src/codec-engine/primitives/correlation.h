// The codec engine's public correlation primitives.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// Both answer EngineNullPointer for a null pointer, then EngineBadLength for
// a length below 1, and write nothing unless they answer EngineOk. dst must
// not overlap a source. Sums are plain: no normalisation or windowing.
//
// AutoCorrF32(src, len, dst, dstLen): dst[k] = sum of src[i] src[i + k] over
//   i = 0 .. len - 1 - k for k below min(len, dstLen); 0 for the lags from
//   len on.
// CrossCorrF32(src1, len1, src2, len2, dst, dstLen, lowLag):
//   dst[p] = sum of src1[q] src2[q + lowLag + p] over the q with
//   0 <= q < len1 and 0 <= q + lowLag + p < len2; 0 for a lag without
//   overlap.
// Above their thresholds (correlation_fft.h) both go through real
// transforms, which round otherwise than the direct sums and may also
// answer EngineOutOfMemory.
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#include "codec-engine/primitives/correlation.def"
#undef ENGINE_FAMILY

ENGINE_EXTERN_C_END
