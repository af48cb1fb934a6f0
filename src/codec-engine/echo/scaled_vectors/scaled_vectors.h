// Scaled 16-bit vector arithmetic of the mode-2 canceller. Each answers
// EngineNullPointer for a null vector, then EngineBadLength for a length
// below 1, and writes nothing unless EngineOk. A scale s multiplies the
// exact result by 2^-s: rounded to nearest with ties to even for s > 0,
// shifted left for s < 0, saturated to 16 bits.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// MulConstPow2InPlaceI16(val, srcDst, len, scale): srcDst[i] =
//   sat(val * srcDst[i] * 2^-scale); val 0 or a scale above 30 clears.
// AddScaledInPlaceI16(src, srcDst, len, scale): srcDst[i] =
//   sat((src[i] + srcDst[i]) * 2^-scale); a scale above 16 clears. src is
//   srcDst or apart from it.
// DotProductI16ToI64(src1, src2, len, dst): *dst = the exact sum of
//   src1[i] * src2[i].
// The AddScaledInPlaceI16 kernels of the SIMD copies, for valid arguments:
//   Right1 (scale 1), Right (2 .. 16), Left (shift 1 .. 15), SatAll (the
//   largest value by the sign of each sum, scales -16 and below).
// The MulConstPow2InPlaceI16 kernels likewise, for valid arguments and val
//   not 0: Right1 (scale 1), Right (1 .. 30), Left (shift 1 .. 15), SatAll
//   (scales -16 and below); each is the scaled multiply's kernel of the same
//   case (arithmetic_cores.h) onto its own source.
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/echo/scaled_vectors/scaled_vectors.def"
#undef ENGINE_KERNEL
#undef ENGINE_FAMILY

ENGINE_EXTERN_C_END
