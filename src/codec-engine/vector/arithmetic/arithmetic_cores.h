// The working loops of the engine's element-wise arithmetic. They check
// nothing (except MulConstF32): their callers have refused null pointers and
// lengths below 1 and settled the factors the cores do not take. Pointers
// may have any alignment; an in-place operand may not partly overlap the
// other. Every element is the result of its own operation, so all copies
// give the same bits.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// Floats, one single-precision operation per element:
// SubF32Core(src1, src2, dst, n): dst[i] = src2[i] - src1[i].
// SubInPlaceF32Core(src, srcDst, n): srcDst[i] -= src[i].
// MulF32Core(src1, src2, dst, n), MulInPlaceF32Core(src, srcDst, n),
// AddInPlaceF32Core(src, srcDst, n).
// MulConstF32Core(src, c, dst, n), MulConstInPlaceF32Core(c, srcDst, n):
//   times c (the in-place core never gets 1 or 0).
// MulConstF32(src, c, dst, n): EngineNullPointer, EngineBadLength, then a
//   factor of 1.0 copies and one of +-0.0 clears (through this slot's CopyF32
//   and ZeroF32, with their status); any other factor, NaN included,
//   multiplies.
//
// 16-bit, with p = c * x exact and saturation to 16 bits (c: the low 16 bits
// of its argument, signed):
// AddInPlaceI16Core(src, srcDst, n): srcDst[i] = sat(srcDst[i] + src[i]).
// MulConstInPlaceI16Core(c, srcDst, n): sat(p), no Q15 shift.
// MulConstScaledI16Sat(src, c, dst, n): sat(p).
// MulConstScaledI16Right(src, c, dst, n, s), s 1 to 30: sat(p / 2^s rounded
//   to nearest, ties to even).
// MulConstScaledI16Left(src, c, dst, n, k), k 1 to 15: sat(sat(p) * 2^k).
// MulConstScaledI16SatAll(src, c, dst, n), c not 0: 0 for x = 0, else the
//   limit of the product's sign.
// MulShiftRoundI16Core(src1, src2, dst, n, shift, rounding), shift not
//   negative: sat((p + rounding) >> shift), formed in 64 bits.
//
// Absolute values: AbsF32Core, AbsF64Core(src, dst, n) clear the sign bit
// (NaN payloads kept); AbsI16Core and AbsI32Core saturate (the minimum gives
// the maximum); AbsInPlaceF64Core(srcDst, n) does nothing for n below 1.
// Source and destination may be the same array.
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/vector/arithmetic/arithmetic_cores.def"
#undef ENGINE_KERNEL

ENGINE_EXTERN_C_END
