// The bodies that the filter cores' copies at several processor levels
// share (filter_cores.h gives what they compute).
#pragma once

#include "codec-engine/g723/fixed_point.h"

#include <stdint.h>

enum
{
  FilterCoreOrder = 10
};

typedef enum FilterCoreStore
{
  FilterCoreSaturate,
  FilterCoreWrap
} FilterCoreStore;

// The synthesis recursion with the memory as history; answers whether an
// output saturated.
static inline int32_t FilterCoreSynthesis(const int16_t * c, const int16_t * x, const int16_t * memory, int16_t * y,
                                          int32_t count, int32_t shift, int32_t round, FilterCoreStore store)
{
  int16_t history[FilterCoreOrder];
  for (int32_t k = 0; k < FilterCoreOrder; ++k)
    history[k] = memory[k];
  int32_t saturated = 0;
  for (int32_t n = 0; n < count; ++n) {
    int32_t acc = FxWrapAdd(c[0] * x[n], round);
    for (int32_t k = 1; k <= FilterCoreOrder; ++k)
      acc = FxWrapAdd(acc, FxSat16(-c[k]) * history[FilterCoreOrder - k]);
    const int32_t v = acc >> shift;
    const int16_t out = store == FilterCoreSaturate ? FxSat16(v) : FxLow16(v);
    saturated |= out != v;
    for (int32_t k = 0; k + 1 < FilterCoreOrder; ++k)
      history[k] = history[k + 1];
    history[FilterCoreOrder - 1] = out;
    y[n] = out;
  }
  return saturated;
}

enum
{
  FilterCoreShortFir = 4,
  FilterCoreLongFir = 16,
  FilterCoreVector = 40
};

typedef enum FilterCoreFirStore
{
  FilterCoreFirLow,            // every output keeps its low 16 bits
  FilterCoreFirSaturate,       // every output saturates
  FilterCoreFirSaturatePairs   // pairs saturate, an odd last output keeps its low bits
} FilterCoreFirStore;

// y[i] = (sum c[k] x[i + k] + 0x4000) >> 15 over taps taps, wrapping.
static inline void FilterCoreFirQ15(const int16_t * c, const int16_t * x, int32_t taps, int16_t * y, int32_t n,
                                    FilterCoreFirStore store)
{
  for (int32_t i = 0; i < n; ++i) {
    int32_t acc = 0x4000;
    for (int32_t k = 0; k < taps; ++k)
      acc = FxWrapAdd(acc, c[k] * x[i + k]);
    const int32_t v = acc >> 15;
    const int saturate = store == FilterCoreFirSaturate || (store == FilterCoreFirSaturatePairs && (i + 1 < n || n % 2 == 0));
    y[i] = saturate ? FxSat16(v) : FxLow16(v);
  }
}

// The 40-sample vector moves up one sample, each adding bits s..s+15 of
// the gain times h[i] with saturation; y[0] = g >> s0.
static inline void FilterCoreUpdateExcitation40(const int16_t * h, int16_t * y, int32_t g, int32_t s, int32_t s0)
{
  const int32_t gain = FxLow16(g);
  for (int32_t i = FilterCoreVector - 1; i > 0; --i)
    y[i] = FxSat16(y[i - 1] + FxLow16((gain * h[i]) >> (s < 31 ? s : 31)));
  y[0] = FxLow16(gain >> (s0 < 31 ? s0 : 31));
}
