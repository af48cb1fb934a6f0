// Element-wise products, thresholds, constant offsets and floored
// reciprocals of the residual step. Every routine answers EcNullPointer for a
// null vector, then EcBadLength for a count below 1, then its level checks,
// and writes nothing unless it succeeds.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"
#include "codec-engine/echo/types.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// EcMulF64(a, b, dst, n): dst = a b.
// EcMulConstF64(src, c, dst, n): dst = src c; c = 1 copies, c = 0 clears.
// EcThresholdLtGtF64 / F32(p, n, lowLevel, lowValue, highLevel, highValue):
//   below the low level the low value, above the high level the high value;
//   EcBadLevelOrder when the high level is below the low one.
// EcThresholdGtF64(src, dst, n, level, value): value above the level and
//   for a NaN.
// EcThresholdLtF32, EcThresholdGtF32(p, n, level, value): one side.
// EcThresholdLtAbsF32(p, n, level): magnitudes below the level become the
//   level with the value's sign (+level for a zero); EcBadLevel below 0.
// EcAddConstF32(src, c, dst, n): dst = src + c; c = 0 copies.
// EcMulComplexByRealF32(g, z, n): both parts of z[i] times g[i].
// EcAddProductF32(a, b, acc, n): acc += a b.
// EcSumF32(src, n, sum, hint): *sum = the float of the sum; the generic
//   copy adds the even and the odd elements of each group of four in two
//   double sums and ignores the hint, the SIMD copies take SumF32ByHint.
// EcSubConstF32(src, c, dst, n): dst = src - c; c = 0 copies.
// The SIMD copies choose threshold lanes by mask: a NaN element becomes the
// value (EcThresholdLtF32) or the low value (two-sided forms), stays a NaN
// in EcThresholdGtF64, and becomes +-level by its sign bit in
// EcThresholdLtAbsF32, where -0 gives -level; their EcAddProductF32 rounds
// the product to float before the addition and runs overlapping vectors
// element by element. The generic copies test element by element.
// Ec...Core_<copy>: the SIMD copies' loops for valid arguments; the
// threshold cores take the vector twice (src, dst) for the in-place entries,
// EcThresholdLtAbsF32Core the level's address. EcSubConstF32Core: dst = src
// - c. The SSE2 copy of EcMulF64Core writes past the caches from 5461
// four-element groups on, the later copies from 10922.
// EcReciprocalF64(src, dst, n, floor), EcReciprocalInPlaceF64(p, n, floor):
//   1/x where |x| is above a positive floor, else +-1/floor by the sign;
//   with floor 0, 1/x and +infinity for a zero, with EcWarningZero.
//   EcBadLevel for a negative floor. The SIMD copies keep the sign of a zero
//   (-0 gives -infinity, or -1/floor) and form four reciprocals from one
//   division, so their results may differ in the last bits.
// EcReciprocalF64Core_<copy>(floor, src, dst, n): the SIMD copies' loop for
//   valid arguments; non-zero when a zero met the plain path. Exceptions are
//   masked during the call and their flags discarded.
// EcReciprocalF32Core, EcReciprocalCplxF32Core, EcReciprocalCplxF64Core
//   (floor, src, dst, n): 1/x (complex: conj(z)/|z|^2) where the magnitude is
//   above a positive floor, else the reciprocal of the value raised to the
//   floor along its direction; a zero gives +-1/floor (complex: (1/floor,
//   -+0)). With floor 0 a zero gives an infinity and a non-zero result (4
//   for floats). The float forms refine the processor's estimates once
//   (exact division for zeros, infinities, NaNs and subnormals); the double
//   form divides element by element. Nothing calls them.
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/echo/residual_vectors/residual_vectors.def"
#undef ENGINE_KERNEL
#undef ENGINE_FAMILY

ENGINE_EXTERN_C_END
