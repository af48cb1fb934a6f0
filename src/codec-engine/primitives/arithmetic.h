// The codec engine's public element-wise arithmetic.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// Every primitive answers EngineNullPointer for a null pointer, then
// EngineBadLength for a length below 1, and writes nothing unless it answers
// EngineOk (or hands over to ZeroF32, ZeroI16 or CopyI16, whose status it
// answers). Float elements are single-precision results of one operation
// each, the same bits in every slot. 16-bit constants are the low 16 bits of
// their argument, signed; 16-bit results saturate.
//
// AddInPlaceF32(src, srcDst, len): srcDst[i] += src[i].
// SubF32(src1, src2, dst, len): dst[i] = src2[i] - src1[i].
// SubInPlaceF32(src, srcDst, len): srcDst[i] -= src[i].
// MulF32(src1, src2, dst, len), MulInPlaceF32(src, srcDst, len).
// MulConstInPlaceF32(value, srcDst, len): 1 writes nothing, +-0 clears,
//   anything else (NaN included) multiplies.
// AbsF32(src, dst, len): the sign bits cleared.
// AddInPlaceI16(src, srcDst, len): srcDst[i] = sat(srcDst[i] + src[i]).
// MulConstInPlaceI16(value, srcDst, len): 1 writes nothing, 0 clears, else
//   sat(value * srcDst[i]).
// MulConstScaledI16(src, value, dst, len, scale): dst[i] =
//   sat(value * src[i] * 2^-scale) rounded to nearest, ties to even; value 0
//   or a scale above 30 clears, scale 0 with value 1 copies.
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#include "codec-engine/primitives/arithmetic.def"
#undef ENGINE_FAMILY

ENGINE_EXTERN_C_END
