// Output gains on 16-bit samples: each sample times a 16-bit constant,
// rounded and shifted right, saturated.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"
#include "codec-engine/echo/types.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// MulConstScaleInPlaceI16(c, values, count, s): values[i] = saturate((c x
//   values[i] + r) >> s), r = 2^(s-1) (0 for s = 0), c the low 16 bits of
//   its argument. EcNullPointer, EcBadLength for count below 1, EcBadShift
//   for a negative shift; the sum is formed wide enough for any shift.
// MulConstScaleInPlaceI16Core_<copy>(c, values, count, s, r): shifts 0 to 15.
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/echo/scaling/scale_i16.def"
#undef ENGINE_KERNEL
#undef ENGINE_FAMILY

// One sample, in 64 bits so that no shift overflows the sum.
static inline int16_t MulConstScaleSample(int16_t c, int16_t x, int32_t s)
{
  const int64_t r = s > 0 && s < 63 ? (int64_t)1 << (s - 1) : 0;
  const int64_t t = ((int64_t)c * x + r) >> (s < 63 ? s : 63);
  return (int16_t)(t > 32767 ? 32767 : t < -32768 ? -32768 : t);
}

ENGINE_EXTERN_C_END
