// Complex and real float vector arithmetic.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"
#include "codec-engine/echo/types.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// MulInPlaceComplexF32(src, srcDst, n): srcDst[i] *= src[i] as complex
//   values. The generic copy rounds each part once from double; the SIMD
//   copies round each product to float first, so the last bit may differ.
//   EngineNullPointer (src, then srcDst), then EngineBadLength.
// SubComplexF32(src1, src2, dst, n): dst[i] = src2[i] - src1[i], through
//   this slot's SubF32 on 2n floats; AddInPlaceComplexF32(src, srcDst, n)
//   the same through AddInPlaceF32. Both test n first (EngineBadLength), then
//   leave the pointers to the float primitive; n of 2^30 or more is refused
//   there as a length.
// DivConstInPlaceF32(c, srcDst, n), DivConstF32(src, c, dst, n): times
//   r = 1/c rounded to float (in double by the generic copy, in float by the
//   others), through MulConstF32 of the same slot. Pointers, then n, then
//   EngineDivisionByZero for c = +-0 (a NaN is not zero).
// MulConstF32_Generic(src, c, dst, n): the generic copy of the SIMD slots'
//   MulConstF32: 1 copies, +-0 clears, else each product rounded once.
// MulInPlaceComplexF32Core(src, srcDst, n), MulComplexF32Core(src1, src2,
//   dst, n): the SIMD complex products, unchecked (n at least 1).
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/float_arithmetic/float_arithmetic.def"
#undef ENGINE_KERNEL
#undef ENGINE_FAMILY

ENGINE_EXTERN_C_END
