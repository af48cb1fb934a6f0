// The working loops of the engine's sample conversions. They check nothing:
// their callers have refused null pointers and lengths below 1. Pointers may
// have any alignment; source and destination do not overlap; no core touches
// anything outside its n elements.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// MakeScaleFactorF32(s), s not 0: 2^-s, built by s halvings (or -s
// doublings) of 1.0 in single precision under the caller's rounding mode.
//
// ConvertF32ToI16ScaleCore(x, y, n, m, s), ConvertF32ToI32ScaleCore:
//   y[i] = Sat(R(x[i] * 2^-s)); R truncates for m = 0 and rounds to nearest
//   even otherwise; a NaN gives 0. With m not 0 under another rounding mode
//   the routine switches MXCSR to nearest. Afterwards, when the rounding
//   field was changed or the invalid flag was raised from clear, MXCSR is
//   written back as it was on entry with bit 6 (denormals are zero) cleared:
//   a caller's DAZ setting is lost then. The routines assume the processor's
//   masked exceptions.
//
// ConvertI16ToF32Core(src, dst, n), ConvertI16ToF32ScaleCore2: exact.
// ConvertI32ToF32Core: rounded in the current mode.
// ConvertF32ToF64Core: exact; streams blocks past the caches above a
//   threshold per copy and fences them.
// ConvertF64ToF32Core: clamped to +-3.402823466e38 first (a NaN gives the
//   upper bound), then rounded; never infinite, never NaN.
// ConvertI16ToF32ScaleCore(src, dst, n, factor): src[i] * *factor in single
//   precision, the factor read once.
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/vector/conversions/conversion_cores.def"
#undef ENGINE_KERNEL

ENGINE_EXTERN_C_END
