// The correlation of a block with a signal at a run of lags, the signal read
// backwards: out[k] = sum over j of x[j] y[j - k], k = 0 .. lags - 1; y[-(lags
// - 1)] .. y[len - 1] are read. Nothing is checked; lags < 1 writes nothing,
// len < 1 writes zeros.
//
// CorrelateBackwardLagsF32(x, len, y, out, lags): the generic copy sums each
//   lag in double in order of j. The SIMD copies take, for lags <= 64 and
//   6 <= len <= 80, the packed path: four lags per vector from a table of
//   broadcast x values and one of four-sample y windows (Pack), summed in
//   single precision in chunks of 20, then of 5, then singly (Block);
//   otherwise the generic scalar order.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

enum
{
  G729PackedMaxLags = 64,
  G729PackedMaxLength = 80
};

// The scalar path of every copy.
static inline void G729CorrelateLagsScalar(const float * x, int32_t len, const float * y, float * out, int32_t lags)
{
  for (int32_t k = 0; k < lags; ++k) {
    double total = 0.0;
    for (int32_t j = 0; j < len; ++j)
      total += (double)x[j] * y[j - k];
    out[k] = (float)total;
  }
}

ENGINE_EXTERN_C_BEGIN
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/g729/lag_correlation/lag_correlation.def"
#undef ENGINE_KERNEL
ENGINE_EXTERN_C_END
