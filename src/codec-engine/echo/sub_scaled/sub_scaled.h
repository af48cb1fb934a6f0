// Scaled subtraction of complex 32-bit vectors, as the mode-2 canceller
// takes the difference of two spectra.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// SubScaledComplexI32(src1, src2, dst, n, scale): for each of the 2n
//   integers, dst = sat32((src2 - src1) * 2^-scale), rounded to nearest with
//   ties to even for scale > 0. EngineBadLength for n below 1 comes before
//   the pointer checks (EngineNullPointer), then EngineBadLength for 2n
//   beyond 32 bits. dst may be src1 or src2.
// SubScaledI32_<copy>(src1, src2, dst, count, scale): the same over count
//   integers, pointers checked first; each copy's core.
// The SIMD kernels, for valid arguments: Saturate (scale 0), Right1 (1),
//   Right (2 .. 32), Left (shift 1 .. 30).
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/echo/sub_scaled/sub_scaled.def"
#undef ENGINE_KERNEL
#undef ENGINE_FAMILY

ENGINE_EXTERN_C_END

// One element by the exact rule, in 64 bits; scale from -2^31 to 32.
static inline int32_t SubScaledExact(int32_t a, int32_t b, int32_t scale)
{
  const int64_t d = (int64_t)b - a;
  int64_t r;
  if (scale > 0)
    r = (d + ((int64_t)1 << (scale - 1)) - 1 + ((d >> scale) & 1)) >> scale;
  else if (scale >= -30)
    r = d * ((int64_t)1 << -scale);
  else
    r = d > 0 ? INT32_MAX : d < 0 ? INT32_MIN : 0;
  return (int32_t)(r > INT32_MAX ? INT32_MAX : r < INT32_MIN ? INT32_MIN : r);
}
