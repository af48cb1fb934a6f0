// Double-precision vector arithmetic.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// Pointers are tested first (EngineNullPointer, in argument order), then n
// (EngineBadLength below 1); nothing is written on a refusal.
// SqrtInPlaceF64(srcDst, n): every element its square root; zeros and NaNs
//   stay, an element below zero becomes the sign-set quiet NaN and the status
//   EngineNegativeInput (the rest is still done). The generic copy rounds
//   correctly; the SIMD copies give their level's SqrtF64Core values.
// MulInPlaceF64(src, srcDst, n): srcDst[i] = src[i] * srcDst[i].
// SubF64(src1, src2, dst, n): dst[i] = src2[i] - src1[i]; long runs to a
//   16-byte aligned dst go past the caches (no fence).
// DivConstInPlaceF64(c, srcDst, n): EngineDivisionByZero for c = +-0, else
//   times r = 1/c rounded to double through MulConstInPlaceF64 (r = 1 writes
//   nothing, r = 0 clears).
// MulInPlaceF64Core, SubF64Core: the SIMD loops, unchecked.
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/double_arithmetic/double_arithmetic.def"
#undef ENGINE_KERNEL
#undef ENGINE_FAMILY

ENGINE_EXTERN_C_END
