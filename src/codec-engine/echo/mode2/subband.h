// The partitioned subband filter of the canceller's mode 2: per bin the
// echo estimate from the last P far-end spectra and their coefficients, and
// the coefficients' update by scaled steps. Spectra are complex 32-bit
// values (real, imaginary); a partition set is an array of P spectra.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"
#include "codec-engine/echo/types.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// EcMode2SubbandFilter(x, w, P, y, first, end, shift): y[k] = (sum of
//   x_i[k] w_i[k]) * 2^-shift for first <= k < end.
// EcMode2SubbandAdapt(x, e, w, P, g, steps, first, end, shift): g[k] = the
//   error times the bin's step mantissa (Q31); every w_i[k] moves by g[k]
//   conj(x_i[k]) 2^(shift + 31 - exponent).
// Statuses: EngineNullPointer (adapt: steps first), EcBadRateOrSize for P
//   outside 1 .. 255, a negative first, first above end, a shift outside
//   0 .. 31 (adapt: a step whose net shift lies outside -63 .. 63), and
//   EcBadBinCount for end outside 1 .. 4097. Nothing is written on a
//   refusal. The generic copy is exact and wraps; the SIMD copies compute in
//   double precision and round to nearest (out of range: -2^31).
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#include "codec-engine/echo/mode2/subband.def"
#undef ENGINE_FAMILY

ENGINE_EXTERN_C_END

// The checks after the pointers, shared by every copy.
static inline int32_t EcSubbandCheckRange(int32_t partitions, int32_t first, int32_t end, int32_t shift)
{
  if (partitions < 1 || partitions > 255 || first < 0 || first > end)
    return EcBadRateOrSize;
  if (end < 1 || end > 4097)
    return EcBadBinCount;
  if (shift < 0 || shift > 31)
    return EcBadRateOrSize;
  return EngineOk;
}

// Every step's net shift (exponent - shift - 31) within -63 .. 63.
static inline int32_t EcSubbandCheckSteps(const int32_t * steps, int32_t first, int32_t end, int32_t shift)
{
  for (int32_t k = first; k < end; ++k) {
    const int64_t d = (int64_t)steps[2 * k + 1] - shift - 31;
    if (d < -63 || d > 63)
      return EcBadRateOrSize;
  }
  return EngineOk;
}
