// The transform routes of the correlation primitives: real transforms in Pack
// layout of zero-padded inputs, the product of one spectrum with the
// conjugate of the other, and the inverse transform scaled by 1/N. Each slot
// has its own copies, called by that slot's AutoCorrF32 and CrossCorrF32
// above their thresholds (correlation.h) once the arguments are checked.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// Above these the primitives take the transform route: the cross-correlation
// when count x min(len1, len2) / max(len1, len2) (truncated) is above
// CrossCorrFftThreshold, the auto-correlation from min(len, dstLen) =
// AutoCorrFftGenericThreshold (generic) or AutoCorrFftThreshold on.
enum
{
  CrossCorrFftThreshold = 383,
  AutoCorrFftGenericThreshold = 600,
  AutoCorrFftThreshold = 856
};

// CrossCorrF32Fft(src1, len1, src2, len2, dst, count, offset): dst[n] =
//   c[offset + n], n < count, c the full correlation (c[0] the lag at which
//   only src1's last element meets src2's first). Comparable lengths in one
//   transform of the whole; a longer vector at least three times the
//   shorter one in overlap-save blocks.
// AutoCorrF32Fft(src, len, dst, lags): the first lags values.
// Both answer EngineOk, EngineOutOfMemory, or the transform set-up's status.
#define CORRELATION_FFT_COPIES(suffix) \
  int32_t CrossCorrF32Fft_##suffix(const float * src1, int32_t len1, const float * src2, int32_t len2, \
                                   float * dst, int32_t count, int32_t offset); \
  int32_t AutoCorrF32Fft_##suffix(const float * src, int32_t len, float * dst, int32_t lags);
CORRELATION_FFT_COPIES(Generic)
CORRELATION_FFT_COPIES(Sse2)
CORRELATION_FFT_COPIES(Sse3)
CORRELATION_FFT_COPIES(Ssse3)
CORRELATION_FFT_COPIES(Sse41)
CORRELATION_FFT_COPIES(Avx)
#undef CORRELATION_FFT_COPIES

ENGINE_EXTERN_C_END
