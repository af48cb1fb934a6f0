// The correlation routines that have a generic copy, defined once for the
// generic and the SSE2 level.
#pragma once

#include "codec-engine/g723/correlation_cores.h"
#include "codec-engine/g723/kernel_bodies.h"

// Expands, for one suffix, the nine routines whose bodies the generic and SSE2 levels share, each
// forwarding straight to one body. DotProductRowsStrideI16 passes separate len and stride with a
// final 0, where the SSE2 row-product entries pass 1. MaxIndexI32 and MaxAbsI32 run
// KernelMaxChecks first and compute only when it answers EngineOk, returning its status either
// way, so a failed check leaves the search unrun and the output to the check alone.
#define G723_CORRELATION_CORES_SHARED(suffix) \
  void G723PitchScores_##suffix(const int32_t * energies, const int32_t * corr, int16_t * enrMant, int16_t * corrMant, \
                                int16_t * exps, int32_t count) \
  { \
    G723PitchScoresBody(energies, corr, enrMant, corrMant, exps, count); \
  } \
  void BlockEnergiesI16_##suffix(const int16_t * x, int32_t count, int32_t n, int32_t * out) \
  { \
    KernelBlockEnergies(x, count, n, out); \
  } \
  void DotProductI16Row_##suffix(const int16_t * a, const int16_t * b, int32_t n, int32_t * out) \
  { \
    *out = LagKernelDot(a, b, n, 0); \
  } \
  void DotProductRowsStrideI16_##suffix(const int16_t * rows, int32_t count, const int16_t * vec, int32_t * out, \
                                        int32_t len, int32_t stride) \
  { \
    KernelRowProducts(rows, count, vec, out, len, stride, 0); \
  } \
  void GramMatrixI16_##suffix(const int16_t * rows, int32_t count, int32_t * out, int32_t stride) \
  { \
    KernelGramMatrix(rows, count, out, stride); \
  } \
  void DotProductSegmentsI16_##suffix(const int16_t * table, int32_t count, const int16_t * vec, int32_t * out, \
                                      int32_t len) \
  { \
    KernelSegmentScores(table, count, vec, out, len); \
  } \
  int32_t MaxIndexI32_##suffix(const int32_t * x, int32_t n, int32_t * max, int32_t * index) \
  { \
    const int32_t status = KernelMaxChecks(x, n, max); \
    if (status == EngineOk) \
      KernelMaxIndex(x, n, max, index); \
    return status; \
  } \
  int32_t MaxAbsI32_##suffix(const int32_t * src, int32_t n, int32_t * peak) \
  { \
    const int32_t status = KernelMaxChecks(src, n, peak); \
    if (status == EngineOk) \
      *peak = KernelMaxMagnitude(src, n); \
    return status; \
  } \
  void ShiftRightSatI32ToI16_##suffix(const int32_t * src, int16_t * dst, int32_t n, int32_t s) \
  { \
    KernelShiftRightSat(src, dst, n, s); \
  }
