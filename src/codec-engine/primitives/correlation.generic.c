// The generic copies of the correlation primitives: four lags per pass, each
// lag a double sum rounded once to float.
#include "codec-engine/primitives/correlation.h"

#include "codec-engine/correlation/correlation_fft.h"
#include "codec-engine/correlation/cross_correlation_span.h"
#include "codec-engine/primitives/memory.h"

int32_t AutoCorrF32_Generic(const float * src, int32_t len, float * dst, int32_t dstLen)
{
  if (!src || !dst)
    return EngineNullPointer;
  if (len < 1 || dstLen < 1)
    return EngineBadLength;
  // Lags from len on have no overlap: len 5 with dstLen 8 computes lags 0 to 4 and clears dst[5]
  // to dst[7].
  const int32_t lags = len < dstLen ? len : dstLen;
  if (lags < dstLen)
    ZeroF32_Generic(dst + lags, dstLen - lags);
  // At or above AutoCorrFftGenericThreshold lags, the transform fills the first lags entries
  // instead of the direct sums.
  if (lags >= AutoCorrFftGenericThreshold)
    return AutoCorrF32Fft_Generic(src, len, dst, lags);
  // Each pass walks src once for up to four lags; the last pass may cover fewer, as one lag, lag
  // 4, when lags is 5.
  for (int64_t first = 0; first < lags; first += 4) {
    const int32_t count = lags - first < 4 ? (int32_t)(lags - first) : 4;
    double sum[4] = { 0.0, 0.0, 0.0, 0.0 };
    for (int32_t i = 0; i + first < len; ++i)
      for (int32_t l = 0; l < count && i + first + l < len; ++l)
        sum[l] += (double)src[i] * src[i + first + l];
    for (int32_t l = 0; l < count; ++l)
      dst[first + l] = (float)sum[l];
  }
  return EngineOk;
}

// The lags from lowLag on, four per pass; a lag whose overlap starts inside
// src1 (lag below 0) sums from the end of its range backwards.
static void CrossCorrDirect(const float * src1, int32_t len1, const float * src2, int32_t len2, float * dst,
                            int32_t count, int32_t lowLag)
{
  for (int64_t first = 0; first < count; first += 4) {
    const int32_t lags = count - first < 4 ? (int32_t)(count - first) : 4;
    for (int32_t l = 0; l < lags; ++l) {
      const int64_t lag = (int64_t)lowLag + first + l;
      // Overlap runs over q from max(0, -lag) up to min(len1, len2 - lag): len1 3, len2 5, lag -1
      // sums q = 2 then q = 1, against src2[1] and src2[0].
      const int64_t qFirst = lag < 0 ? -lag : 0;
      const int64_t qEnd = len2 - lag < len1 ? len2 - lag : len1;
      double sum = 0.0;
      if (lag < 0) {
        for (int64_t q = qEnd - 1; q >= qFirst; --q)
          sum += (double)src1[q] * src2[q + lag];
      } else {
        for (int64_t q = qFirst; q < qEnd; ++q)
          sum += (double)src1[q] * src2[q + lag];
      }
      dst[first + l] = (float)sum;
    }
  }
}

int32_t CrossCorrF32_Generic(const float * src1, int32_t len1, const float * src2, int32_t len2, float * dst,
                             int32_t dstLen, int32_t lowLag)
{
  if (!src1 || !src2 || !dst)
    return EngineNullPointer;
  if (len1 < 1 || len2 < 1 || dstLen < 1)
    return EngineBadLength;
  const CrossCorrSpan span = CrossCorrSplit(len1, len2, dstLen, lowLag);
  // dst is laid out as leading zeros, then span.count computed lags, then trailing zeros, all
  // sized by CrossCorrSplit.
  if (span.leadingZeros > 0)
    ZeroF32_Generic(dst, span.leadingZeros);
  if (span.trailingZeros > 0)
    ZeroF32_Generic(dst + span.leadingZeros + span.count, span.trailingZeros);
  // No lag overlaps, so the zeros are the whole answer.
  if (span.count < 1)
    return EngineOk;
  const int32_t shorter = len1 < len2 ? len1 : len2, longer = len1 < len2 ? len2 : len1;
  // Estimated in double, so count * shorter cannot overflow int32; above CrossCorrFftThreshold the
  // transform takes over.
  if ((int32_t)((double)span.count * shorter / longer) > CrossCorrFftThreshold)
    return CrossCorrF32Fft_Generic(src1, len1, src2, len2, dst + span.leadingZeros, span.count,
                                   span.lowLag + len1 - 1);
  CrossCorrDirect(src1, len1, src2, len2, dst + span.leadingZeros, span.count, span.lowLag);
  return EngineOk;
}
