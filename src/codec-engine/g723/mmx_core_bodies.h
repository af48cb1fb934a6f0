// The weighting and noise bodies of the SSE2, SSE3 and SSSE3 modules' cores
// that nothing calls (mmx_cores.h gives what they compute), once for every
// name they go by.
#pragma once

#include "codec-engine/g723/fixed_point.h"

#include <stdint.h>

enum
{
  MmxCoreLanes = 4,
  MmxCoreJumpRows = 11,
  MmxCoreNoiseShift = 7,
  MmxCoreMaxShift = 31
};

static inline int32_t MmxCoreShiftRight(int32_t v, int32_t shift)
{
  return v >> (shift > MmxCoreMaxShift ? MmxCoreMaxShift : shift);
}

// m * s + a modulo 2^16.
static inline int16_t MmxCoreStep(int16_t m, int16_t s, int16_t a)
{
  return FxLow16(FxWrapAdd(m * s, a));
}

static inline void MmxCoreAddWeighted(const int16_t * x, int32_t wx, const int16_t * y, int32_t wy, int16_t * dst,
                                      int32_t len, int32_t shift, int32_t r)
{
  const int32_t a = FxLow16(wx), b = FxLow16(wy);
  for (int32_t i = 0; i < len; ++i)
    dst[i] = FxSat16(MmxCoreShiftRight(FxWrapAdd(FxWrapAdd(a * x[i], b * y[i]), r), shift));
}

static inline void MmxCoreAddWeightedTrunc(const int16_t * x, int32_t wx, const int16_t * y, int32_t wy, int16_t * dst,
                                           int32_t len, int32_t shift)
{
  const int32_t a = FxLow16(wx), b = FxLow16(wy);
  for (int32_t i = 0; i < len; ++i)
    dst[i] = FxSat16(FxWrapAdd(MmxCoreShiftRight(a * x[i], shift), MmxCoreShiftRight(b * y[i], shift)));
}

static inline void MmxCoreMulConstShiftRound(const int16_t * x, int32_t c, int16_t * dst, int32_t len, int32_t shift,
                                             int32_t r)
{
  const int32_t m = FxLow16(c);
  for (int32_t i = 0; i < len; ++i)
    dst[i] = FxSat16(MmxCoreShiftRight(FxWrapAdd(m * x[i], r), shift));
}

static inline void MmxCoreGaussNoise(int16_t * seed, int16_t * dst, const int16_t * mulTable, const int16_t * addTable,
                                     int32_t len)
{
  if (len <= 0)
    return;
  int16_t s = *seed;
  for (int32_t at = 0; at < len; at += MmxCoreLanes) {
    int16_t v[MmxCoreLanes];
    for (int32_t j = 0; j < MmxCoreLanes; ++j)
      v[j] = MmxCoreStep(mulTable[MmxCoreJumpRows * MmxCoreLanes + j], s, addTable[MmxCoreJumpRows * MmxCoreLanes + j]);
    const int16_t base[MmxCoreLanes] = { s, v[0], v[1], v[2] };
    // A block past len is still drawn, so the seed moves on by whole
    // blocks, but only len values are stored.
    for (int32_t j = 0; j < MmxCoreLanes && at + j < len; ++j) {
      int32_t acc = v[j];
      for (int32_t k = 0; k < MmxCoreJumpRows; ++k)
        acc += MmxCoreStep(mulTable[MmxCoreLanes * k + j], base[j], addTable[MmxCoreLanes * k + j]);
      dst[at + j] = FxSat16(acc >> MmxCoreNoiseShift);
    }
    s = v[MmxCoreLanes - 1];
  }
  *seed = s;
}
