// How a cross-correlation call divides its outputs: leading lags without
// overlap, the lags to compute, trailing lags without overlap. Shared by the
// generic C and the SIMD copies.
#pragma once

#include <stdint.h>

typedef struct CrossCorrSpan
{
  int32_t leadingZeros;    // outputs 0 .. leadingZeros - 1 are 0
  int32_t count;           // then count outputs from lag lowLag on
  int32_t lowLag;
  int32_t trailingZeros;   // then these are 0
} CrossCorrSpan;

// Lags at or below -len1 and at or above len2 have no term.
static inline CrossCorrSpan CrossCorrSplit(int32_t len1, int32_t len2, int32_t dstLen, int32_t lowLag)
{
  CrossCorrSpan span = { 0, 0, lowLag, 0 };
  int64_t lag = lowLag;
  int64_t left = dstLen;
  if (lag <= -(int64_t)len1) {
    const int64_t zeros = 1 - lag - len1;
    span.leadingZeros = (int32_t)(zeros < left ? zeros : left);
    left -= span.leadingZeros;
    lag = 1 - (int64_t)len1;
  }
  const int64_t overlapping = len2 - lag > 0 ? len2 - lag : 0;
  span.count = (int32_t)(left < overlapping ? left : overlapping);
  span.trailingZeros = (int32_t)(left - span.count);
  span.lowLag = (int32_t)lag;
  return span;
}
