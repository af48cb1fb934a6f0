// The direct auto-correlation behind AutoCorrF32, and those of complex,
// 16-bit and double vectors.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// AutoCorrF32Direct(src, srcLen, dst, lagCount): dst[L] = sum of
//   src[j] src[j + L] over j = 0 .. srcLen - 1 - L, for L below lagCount,
//   1 <= lagCount <= srcLen, dst apart from src. Under 7 samples or 6 lags
//   each lag is a double sum rounded once; otherwise blocks of four samples
//   add their products into dst in fixed orders, which depend on the
//   alignment of src and dst.
// AutoCorrCplxF32Direct, AutoCorrCplxF64Direct: complex (re, im) vectors,
//   srcLen and lagCount in elements; dst[L] = sum of src[j + L] conj(src[j]).
//   Under 3 samples or 3 lags each part is a double sum rounded once;
//   otherwise blocks of two samples, in the SSE3-level copies each term
//   part rounded once, in the SSE2 copies each product apart.
// AutoCorrI16ToF32Direct: 16-bit samples, float lags. Under 7 samples or 6
//   lags exact sums rounded once; otherwise pairs of products summed in 32
//   bits (two products of -32768 wrap) and added as floats.
// AutoCorrF64Direct: doubles; under 7 samples or 4 lags a plain double sum.
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/vector/reductions/auto_correlation.def"
#undef ENGINE_KERNEL

ENGINE_EXTERN_C_END
