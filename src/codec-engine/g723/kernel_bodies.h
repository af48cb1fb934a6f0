// The dot products, block energies, maxima and conversions under the G.723.1
// searches, written once for every copy that names them (static inline, C
// and C++ alike). The generic rules hold in every copy: dot products of
// rows are exact and saturated, energies saturate at 2^31 - 1, and plain
// dot products of two vectors wrap.
#pragma once

#include "codec-engine/g723/coder_tables.h"
#include "codec-engine/g723/fixed_point.h"
#include "codec-engine/g723/lag_kernel_bodies.h"
#include "codec-engine/g723/search_bodies.h"
#include "codec-engine/g723/speech_bodies.h"

#include <stdint.h>

// out[i] = row i . vec over len values, rows stride values apart: wrapping
// (exact = 0) or exact and saturated (exact = 1).
static inline void KernelRowProducts(const int16_t * rows, int32_t count, const int16_t * vec, int32_t * out,
                                     int32_t len, int32_t stride, int32_t exact)
{
  for (int32_t i = 0; i < count; ++i)
    out[i] = exact ? DotSat32(rows + i * stride, vec, len) : LagKernelDot(rows + i * stride, vec, len, 0);
}

// out[i] = the energy of block i (n values, blocks n apart), saturated.
static inline void KernelBlockEnergies(const int16_t * x, int32_t count, int32_t n, int32_t * out)
{
  for (int32_t i = 0; i < count; ++i)
    EnergyScaledI16Body(x + i * n, n, 0, &out[i]);
}

// The energies of count rows of stride values, then for i = 1 .. count - 1
// the products of rows 0 .. i - 1 with row i, exact and saturated.
static inline void KernelGramMatrix(const int16_t * rows, int32_t count, int32_t * out, int32_t stride)
{
  KernelBlockEnergies(rows, count, stride, out);
  int32_t * q = out + count;
  for (int32_t i = 1; i < count; ++i) {
    KernelRowProducts(rows, i, rows + i * stride, q, stride, stride, 1);
    q += i;
  }
}

// The gain-table scores: out[i] = table row i (len values) . vec, exact and
// saturated.
static inline void KernelSegmentScores(const int16_t * table, int32_t count, const int16_t * vec, int32_t * out,
                                       int32_t len)
{
  KernelRowProducts(table, count, vec, out, len, len, 1);
}

// v[i] = D(v[i]).
static inline void KernelDoubleSat(int32_t * v, int32_t n)
{
  for (int32_t i = 0; i < n; ++i)
    v[i] = FxDouble(v[i]);
}

// The largest value and the index of its first occurrence (index 0 when
// every value is -2^31).
static inline void KernelMaxIndex(const int32_t * x, int32_t n, int32_t * max, int32_t * index)
{
  int32_t best = INT32_MIN, at = 0;
  for (int32_t i = 0; i < n; ++i)
    if (x[i] > best) {
      best = x[i];
      at = i;
    }
  *max = best;
  if (index)
    *index = at;
}

// The argument checks of the maximum entries.
static inline int32_t KernelMaxChecks(const int32_t * x, int32_t n, const int32_t * max)
{
  if (!x || !max)
    return EngineNullPointer;
  return n <= 0 ? EngineBadLength : EngineOk;
}

// The largest magnitude, -2^31 counting as 2^31 - 1.
static inline int32_t KernelMaxMagnitude(const int32_t * x, int32_t n)
{
  uint32_t m = 0;
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t v = x[i] < 0 ? 0u - (uint32_t)x[i] : (uint32_t)x[i];
    if (v > m)
      m = v;
  }
  return m > INT32_MAX ? INT32_MAX : (int32_t)m;
}

// dst = sat16(src >> s), the count modulo 32; s = 0 saturates only and a
// negative s writes nothing.
static inline void KernelShiftRightSat(const int32_t * src, int16_t * dst, int32_t n, int32_t s)
{
  if (s < 0)
    return;
  for (int32_t i = 0; i < n; ++i)
    dst[i] = FxSat16(src[i] >> (s & 31));
}
