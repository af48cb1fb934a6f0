// The straight-line transforms of 1 to 32 points and the order tables that
// hold them per processor slot. A kernel reads all of its source before it
// writes, so the destination may be the source; it checks nothing.
//
// Complex kernels: 2^order interleaved points in natural order, forward
// exp(-2 pi i jk/N) or inverse exp(+), never divided by N.
// Real kernels: N real samples to (forward) or from (inverse) the
// ends-first spectrum X_0, X_(N/2), Re X_1, Im X_1, ..., Im X_(N/2-1).
// Scaled kernels multiply every result by their factor. Orders 0 and 1 are
// the same in both directions; the unscaled order 0 copies the bits.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

typedef void (*FftSmallKernel)(const float * src, float * dst);
typedef void (*FftSmallScaledKernel)(const float * src, float * dst, float factor);

#define SK_DECLARE(family, copy, real, order, inverse, scaled) \
  ENGINE_IF(scaled)(void family##_##copy(const float * src, float * dst, float factor);) \
  ENGINE_IF(ENGINE_NOT(scaled))(void family##_##copy(const float * src, float * dst);)
#define SMALL_KERNEL SK_DECLARE
#include "codec-engine/fft/small_kernels.def"
#undef SMALL_KERNEL
#undef SK_DECLARE

// A slot's kernels by [inverse][real 0, complex 1][order 0 .. 5].
typedef struct
{
  FftSmallKernel plain[2][2][6];
  FftSmallScaledKernel scaled[2][2][6];
} FftOrderTable;

// FftCplxForwardSmall_<copy>(order, src, dst), FftCplxInverseSmall, the
// real FftRealForwardSmall and FftRealInverseSmall, and their ...Scaled
// twins (order, src, dst, factor): the copy's kernel of order 0 .. 5.
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/fft/small_orders.def"
#undef ENGINE_KERNEL

ENGINE_EXTERN_C_END

#ifdef __cplusplus
// The order table of slot 0 .. 5.
const FftOrderTable & FftOrderTableOf(int32_t slot);
#endif
