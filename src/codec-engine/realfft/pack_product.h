// Around the real transforms in Pack layout (real_ccs.h): the product of two
// spectra with one conjugated, and the in-place reversal of a float vector
// that the block-wise cross-correlation finishes with.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// MulPackConjF32(a, b, len): b := a conj(b) in Pack layout of any length
//   >= 1 (element 0 and, for even len, element len - 1 real; pairs between).
//   a may be b. The generic copy rounds each pair output once, the SIMD ones
//   each product and then the sum.
// FlipF32(data, len): element i and len - 1 - i exchanged as bit patterns.
// Both: EngineNullPointer for a null pointer (first), EngineBadLength for
// len < 1; nothing written then.
// FlipF32Core(data, len): the SIMD reversal behind FlipF32, len >= 1.
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/realfft/pack_product.def"
#undef ENGINE_KERNEL

ENGINE_EXTERN_C_END
