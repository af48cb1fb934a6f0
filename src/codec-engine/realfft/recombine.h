// Recombination: a real transform of N = 2M points runs as a complex
// transform of the M values z[m] = x[2m] + i x[2m+1]; these steps turn that
// half-length spectrum into the real one and back. Tables come from the same
// copy's FftBuildRecombineTable / FftBuildRecombineInvTable of order log2 N.
// Nothing is checked; direction is +1 forward and -1 inverse (the SIMD copies
// ignore it).
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// FftRealForwardRecombine(data, m, direction, table): data holds the forward
//   transform Z of z, its element 0 already the caller's; afterwards elements
//   1 .. m-1 hold the real spectrum X[1] .. X[m-1].
// FftRealInverseRecombine(src, dst, m, direction, table): from X[1] .. X[m-1]
//   in src into dst (may be src) the spectrum whose unscaled inverse transform
//   is z times N; element 0 of dst is the caller's.
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/realfft/recombine.def"
#undef ENGINE_KERNEL

ENGINE_EXTERN_C_END
