// The lag of the largest correlation in a range.
//
// G729BestLagCrossCorr(x, y, n, maxLag, max, lag): c(L) = sum x[i] y[L + i]
//   for L = 0 .. maxLag; the largest lag among equal maxima. EngineNullPointer
//   for a null x, y, max or lag, EngineBadLength for n < 1, EngineBadCode for
//   maxLag < 0.
// G729BestLagAutoCorr(x, n, minLag, maxLag, max, lag): r(L) = sum x[i]
//   x[i - L] for L = minLag .. maxLag - 1 (history before x); the smallest
//   lag among equal maxima. EngineNullPointer for a null x, max or lag,
//   EngineBadLength for n < 1; an empty range gives lag 0 and the lowest
//   float.
// NaN correlations still give a lag inside the range.
//
// G729BestLagSearch(v, count, max, index): the largest value and its first
//   position (the largest only when index is null). G729BestLagOfThree and
//   G729BestLagByThrees: the correlations of x (n = 40 or 80) with y at
//   offsets 0 .. 2 (0 .. lagCount - 1), four lane sums over i mod 4 added as
//   (0 + 2) + (1 + 3), each offset replacing the incoming best when greater
//   or equal; scratch holds an aligned copy of a misaligned x.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"

#include <stdint.h>

// The lowest finite float, where every search starts.
#define G729_LOWEST_FLOAT (-3.4028234663852886e38)

static inline int32_t G729BestLagCrossCheck(const float * x, const float * y, int32_t n, int32_t maxLag,
                                            const double * max, const int32_t * lag)
{
  if (!x || !y || !max || !lag)
    return EngineNullPointer;
  if (n < 1)
    return EngineBadLength;
  return maxLag < 0 ? EngineBadCode : EngineOk;
}

static inline int32_t G729BestLagAutoCheck(const float * x, int32_t n, const float * max, const int32_t * lag)
{
  if (!x || !max || !lag)
    return EngineNullPointer;
  return n < 1 ? EngineBadLength : EngineOk;
}

ENGINE_EXTERN_C_BEGIN
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/g729/best_lag/best_lag.def"
#undef ENGINE_KERNEL
#undef ENGINE_FAMILY
ENGINE_EXTERN_C_END
