// Conversions between 32-bit integers and floats for the filter-bank
// transform, and the sibling kernels beside them.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// ConvertI32ToF32_<copy>(src, dst, n): to the nearest float.
// ConvertF32ToI32Scale_<copy>(src, dst, n, mode, scale): v = src[i] *
//   2^-scale; v >= 2^31 and v <= -2^31 saturate, else mode 0 truncates,
//   mode 1 rounds to nearest (ties to even), any other mode rounds half away
//   from zero. A NaN gives 0 in every copy.
// Both: EngineNullPointer, then EngineBadLength for n below 1.
// ConvertF32ToI32RoundAwayCore_<copy>(src, dst, n, scale): the SIMD copies'
//   half-away loop, for valid arguments.
// ConvertI64ToI32ShiftCore_<copy>(src, dst, n, shift): src / 2^shift
//   rounded half away from zero, saturated; shifts outside 1 .. 31 act as
//   the nearer end. Nothing calls it.
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/echo/int_fft/int_conversions.def"
#undef ENGINE_KERNEL

// ThresholdF32InPlaceCore(level, x, n, mode), ThresholdF32Core(level, src,
//   dst, n, mode): mode 1 caps the values at level, any other mode raises
//   them to it; a NaN becomes level. One implementation; nothing calls them.
void ThresholdF32InPlaceCore(float level, float * x, int32_t n, int32_t mode);
void ThresholdF32Core(float level, const float * src, float * dst, int32_t n, int32_t mode);

ENGINE_EXTERN_C_END
