// Conversions between 16-bit samples and floats with a power-of-two scale,
// as the echo canceller's frame routine uses them.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// Both answer EngineNullPointer for a null vector, then EngineBadLength for a
// length below 1, and write nothing unless EngineOk.
//
// ConvertI16ToF32Scale(src, dst, len, s): dst[i] = src[i] * 2^-s, s clamped
//   to -112 .. 126 (the product is exact); s = 0 converts exactly.
// ConvertF32ToI16Scale(src, dst, len, roundMode, s): dst[i] = saturated
//   round(src[i] * 2^-s). roundMode 0 truncates toward zero, 1 rounds to
//   nearest with ties to even, any other value ties away from zero. A NaN
//   gives 0 in modes 0 and 1 (and in every mode of the generic copy); the
//   SIMD copies give 32767 for a NaN in the away-from-zero mode.
// ConvertF32ToI16AwayCore_<copy>(src, dst, len, s): the away-from-zero
//   rounding of the SIMD copies, for valid arguments; it leaves no
//   invalid-operation flag behind. Its siblings round the same way to signed
//   and unsigned 8-bit, unsigned 16-bit (a NaN gives 0 there, the maximum
//   elsewhere) and, from doubles with an exact half, signed 32-bit; no
//   entry uses them.
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/echo/samples/scaled_conversions.def"
#undef ENGINE_KERNEL
#undef ENGINE_FAMILY

ENGINE_EXTERN_C_END
