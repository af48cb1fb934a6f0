// Magnitudes of complex vectors: sqrt(re^2 + im^2) per element. Nothing in
// the phone calls them.
//
// MagnitudeComplexF32(src, dst, n): n interleaved complex floats into n
//   floats; EngineNullPointer, then EngineBadLength (nothing written). The
//   generic copy sums the squares in double precision and rounds the root
//   once, so every magnitude within the float range is finite. The SIMD
//   copies sum in single precision (squares may overflow to +infinity or
//   underflow to 0) and take the processor's reciprocal-square-root
//   estimate refined once (MagnitudeRefinedSqrt), except that a group of
//   eight with a sum that is not above the smallest normal float takes exact
//   roots for all its elements: results depend on their neighbours.
// MagnitudeComplexF32Core_<copy>(src, dst, n): that loop, for valid
//   arguments.
// MagnitudeSplitF32_<copy>(re, im, dst, n): the same from two float vectors,
//   element by element: 0 for a zero sum, exact roots below the smallest
//   normal float, NaN and +infinity kept, the refined estimate otherwise.
//   MagnitudeSplitF32Step_<copy>(re, im, dst) does eight elements.
// MagnitudeComplexF64_<copy>(src, dst, n), MagnitudeSplitF64_<copy>(re, im,
//   dst, n): correctly rounded double roots of the double sums (no SSE3
//   copy).
// MagnitudeComplexI16ToF32_<copy>(src, dst, n): interleaved 16-bit pairs,
//   the refined estimate of the exact sum as a float ((-32768, -32768)
//   included: its sum 2^31 does not fit 32 bits).
// MagnitudeComplexI16Scale_<copy>(src, dst, n, sf), MagnitudeSplitI16Scale_
//   <copy>(re, im, dst, n, sf): the magnitude times 2^-sf rounded to nearest
//   (ties to even) and saturated at 32767, exact for every sf: the truncated
//   estimate is corrected by an integer test on the exact sum.
//   MagnitudeI16ScaleStep (sf = 0), MagnitudeI16ScaleDownStep (sf > 0) and
//   MagnitudeI16ScaleUpStep (sf < 0): four interleaved pairs each.
// MagnitudeComplexI32Scale_<copy>(src, dst, n, sf): 32-bit pairs, the
//   double root of the double sum times 2^-sf, clamped at 2^31 - 1 and
//   rounded to nearest (ties to even) whatever the caller's rounding mode,
//   which is restored; n <= 0 writes nothing.
// The kernels check nothing: non-null vectors, n >= 1.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/magnitude/magnitude.def"
#undef ENGINE_KERNEL
#undef ENGINE_FAMILY

ENGINE_EXTERN_C_END
