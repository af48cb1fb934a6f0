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
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/correlation/cross_correlation.def"
#undef ENGINE_KERNEL

ENGINE_EXTERN_C_END
