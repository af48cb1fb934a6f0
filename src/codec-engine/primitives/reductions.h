// The codec engine's public reductions.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// Every primitive answers EngineNullPointer for a null pointer (every
// pointer it takes, the result's included), then EngineBadLength for a
// length below 1, and writes nothing unless it answers EngineOk.
//
// DotProductF32(src1, src2, len, dst): the float sum of products, in the
//   order of the slot's core (generic: double, rounded once).
// DotProductF32ToF64(src1, src2, len, dst): products and sums in double.
// DotProductScaledI16(src1, src2, len, dst, scale): the exact 64-bit sum S
//   times 2^-scale (scales beyond +-31 act as +-31), rounded to nearest with
//   ties to even and saturated to 32 bits.
// SumF64(src, len, sum): the double sum (the last bits may differ between
//   the generic copy and the others).
// MinF32(src, len, min): the smallest element. With NaN or zeros of both
//   signs the generic copy keeps the first of equals and passes over NaN
//   after the first element; the others follow their lane rule.
// MinI16(src, len, min), MaxI16(src, len, max): the exact extremum.
// ZeroCrossingsF32(src, len, result, method): EngineNullPointer, then
//   EngineBadLength for a length of exactly 0, then EngineBadCode for a
//   method other than 0, 1 and 2; a length of 1 or less (negative ones
//   included) measures 0. Method 0 counts the neighbour pairs whose product
//   is below zero (generic: in double; the others in single precision, where
//   tiny products vanish), method 1 the pairs whose sign bits differ, method
//   2 half the sum of |s(x[i+1]) - s(x[i])| with s the sign (0 for zeros and
//   NaN). The measure is stored as a float.
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#include "codec-engine/primitives/reductions.def"
#undef ENGINE_FAMILY

ENGINE_EXTERN_C_END
