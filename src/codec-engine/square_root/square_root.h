// The square-root module: SIMD square roots of float, double, complex and
// scaled integer vectors, present in slots 1 to 5 and called per level.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/echo/types.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// None of them checks its arguments: n is at least 1, and dst is src or does
// not overlap it. Any alignment to the element size is taken.
//
// SqrtF32Core(src, dst, n), SqrtF64Core(src, dst, n): dst[i] = sqrt(src[i]);
//   the result is nonzero exactly when some element was below zero (a NaN
//   never counts). Blocks of positive normal finite values come from the
//   processor's reciprocal-square-root estimate refined by Newton steps
//   (float: relative error below 2^-21; double: below 2^-43, or within 2 ulp
//   for the four-element method of SSE3 and SSSE3); every other element is
//   the correctly rounded root: -0 stays, a NaN turns quiet, a negative
//   value gives the sign-set default NaN. The caller's SSE control and
//   status word comes back as it was, except that the precision flag may
//   rise: an invalid operation on a negative input does not reach it.
// SqrtF64FpSetup(): masks the invalid and denormal exceptions, clears the
//   invalid flag and denormals-are-zero when the word is not already so;
//   answers the caller's word with denormals-are-zero cleared.
//
// SqrtComplexF32Core(src, dst, n), SqrtComplexF64Core(src, dst, n): the
//   principal root of every complex element, from the halved parts a, b:
//   s = sqrt(|a| + |z|/2), q = |b| / s, (s, q) for a not negative and (q, s)
//   otherwise, the imaginary part taking the sign of b. Floats come from the
//   refined estimate unless some element of a group has a square sum below
//   the smallest normal; doubles are exact, a pair sharing one division.
//   The four-element float method (SSE2, SSE4.1, AVX) counts -0 as not
//   negative; the eight-element one (SSE3, SSSE3) goes by the sign bits.
//   The SSE word is not touched.
// SqrtF64Block_<copy>(src, dst, negative), SSE3 and SSSE3: four values of
//   the four-element double method, exact when any is not a positive
//   normal finite value (then *negative is set when one was below zero).
// SqrtComplexF32Block_<copy>(src, re, im): the roots of one group of the
//   float core (four elements, eight in SSE3 and SSSE3), the real parts to
//   re and the imaginary parts to im.
// SqrtI16ScaleCore(src, dst, n, sf), SqrtU16ScaleCore(src, dst, n, sf):
//   dst[i] = sqrt(x) * 2^-sf rounded to nearest, ties to even, saturated to
//   32767 or 65535; negative signed sources give 0 and make the signed
//   core's result nonzero.
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/square_root/square_root.def"
#undef ENGINE_KERNEL

ENGINE_EXTERN_C_END
