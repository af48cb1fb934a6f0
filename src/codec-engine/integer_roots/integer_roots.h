// Square roots of integer vectors into 16-bit results. Nothing in the phone
// calls them. The kernels check nothing: non-null vectors, n >= 1.
//
// SqrtI32ToI16ScaleCore_<copy>(src, dst, n, sf), SqrtI64ToI16ScaleCore_
//   <copy>(src, dst, n, sf): sqrt(max(x, 0)) 2^-sf rounded to nearest (ties
//   to even) and saturated at 32767, exact for every sf; non-zero when a
//   source element is negative.
// SqrtComplexI16Core_<copy>(src, dst, n): principal roots of complex
//   16-bit values (interleaved; dst may be src), parts rounded to nearest
//   and saturated: the magnitude rounded in integers, then each part from
//   the processor's reciprocal-square-root estimate refined once.
//   SqrtComplexI16Step_<copy>(src, dst) does four values.
// SqrtComplexI16ScaleCore_Sse2(src, dst, n, sf) (four at a time:
//   SqrtComplexI16ScaleStep_Sse2), SqrtComplexI16ScaleQuotientCore_Sse2(src,
//   dst, n, sf): the roots times 2^-sf in double precision; the quotient
//   form takes the smaller part as |y| c / (larger part). The two may
//   differ by one unit near halves. Scales beyond -512 .. 510 act as those
//   bounds (every non-zero part saturates or becomes 0 long before).
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/integer_roots/integer_roots.def"
#undef ENGINE_KERNEL

ENGINE_EXTERN_C_END
