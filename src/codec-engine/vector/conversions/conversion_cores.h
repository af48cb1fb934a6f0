// The working loops of the engine's sample conversions. They check nothing:
// their callers have refused null pointers and lengths below 1. Pointers may
// have any alignment; source and destination do not overlap; no core touches
// anything outside its n elements.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

typedef struct EngineF32Lanes
{
  float lane[4];
} EngineF32Lanes;

EngineF32Lanes Pow2ScaleF32(int32_t n);

// MakeScaleFactorF32(s), s not 0: 2^-s, built by s halvings (or -s
// doublings) of 1.0 in single precision under the caller's rounding mode.
// Pow2ScaleF32(n), n not 0: that factor in each of four lanes, the form the
// SIMD conversion kernels multiply by; one routine serves every copy.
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
//
// ConvertF32ToS8ScaleCore, ...U8..., ...U16..., ConvertF64ToI32ScaleCore:
//   as the 16-bit and 32-bit families above, saturated to the target's
//   range; the double source is scaled by the single-precision factor
//   widened. A factor that is 0 or infinite (s >= 150, s <= -128) makes
//   0 * inf a NaN product, which gives the limit a NaN gets before its
//   second pass: 127, 255, 0, INT32_MAX.
// ConvertS8ToF32Core, ConvertU8ToF32Core, ConvertU16ToF32Core,
//   ConvertI32ToF64Core, ConvertI16ToF64Core: exact.
// ConvertI16ToF64ScaleCore(src, dst, n, factor): src[i] * *factor in double
//   precision, the factor read once. Both 16-bit-to-double loops stream
//   above a threshold per copy, as ConvertF32ToF64Core does.
//
// Half precision (IEEE binary16 in uint16_t); these never touch MXCSR:
// ConvertI16ToF16Core(src, dst, n, m): to nearest even (m not 0) or toward
//   zero (m = 0); 0 gives +0.
// ConvertF16ToF32Core: exact; a NaN keeps its payload, quieted.
// ConvertF32ToF16Core(src, dst, n, m): m not 0: to nearest even, from 65520
//   on the infinity, a NaN 0x7FFF with its sign. m = 0: toward zero, finite
//   values saturating at 65504, infinities kept, a NaN the top ten bits of
//   its quieted payload. Below 2^-14 the value is first rounded to a
//   multiple of 2^-37 (the scaling product), then to the half grid.
// ConvertF16ToI16ScaleCore(src, dst, n, m, a): R(h * 2^-a) saturated to 16
//   bits, R to nearest in the current mode (m not 0) or truncating; a NaN
//   gives 0, the infinities the limits. Exact for every a.
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/vector/conversions/conversion_cores.def"
#undef ENGINE_KERNEL

ENGINE_EXTERN_C_END
