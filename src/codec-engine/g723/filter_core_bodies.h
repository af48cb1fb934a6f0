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
