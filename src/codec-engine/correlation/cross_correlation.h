// The region kernels of CrossCorrF32's direct route. They check nothing; the
// destination is their accumulator and overlaps no input. They read nothing
// outside the ranges given.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// CrossCorrDirectMain(a, b, n, dst, cnt): dst[i] = sum of b[j] a[i + j] over
//   j = 0 .. n - 1 - i, for i = 0 .. cnt - 1 (1 <= cnt <= n): the trailing
//   lags, one term fewer per lag.
// CrossCorrDirectHead(x, y, m, dEnd, cnt): dEnd[-i] = sum of y[j] x[i + j]
//   over j = 0 .. m - 1 - i: the leading lags, placed downwards from dEnd.
// CrossCorrDirectMidSrc2Longer(p, q, taps, dst, cnt): dst[i] = sum of
//   q[j] p[i + j] over j below taps.
// CrossCorrDirectMidSrc1Longer(p, q, taps, dst, cnt): dst[i] = sum of
//   q[j] p[j - i] over j below taps.
//
// The same four kernels, suffixed F64, ComplexF32 (interleaved pairs of
// floats), ComplexF64 (pairs of doubles) and I16ToF32 (16-bit inputs, float
// sums), with conj(b) on the operand from src1: Main and MidSrc2Longer
// conjugate the fixed input, Head and MidSrc1Longer the sliding one. Each
// step of taps adds its products in the element's precision (16-bit pairs
// summed exactly); the trailing and leading kernels take short cases in
// double or exact integer sums rounded once. Results agree with the exact
// sums within that rounding.
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/correlation/cross_correlation.def"
#undef ENGINE_KERNEL

ENGINE_EXTERN_C_END
