// The named entry bodies that have a generic copy, defined once for the
// generic and the SSE2 level.
#pragma once

#include "codec-engine/g723/analysis_bodies.h"
#include "codec-engine/g723/entry_cores.h"

// Defines the six shared entries for one suffix, with the same code at every level that expands
// it. Only the autocorrelation entry checks its pointers: it returns EngineNullPointer before any
// work and EngineOk after the body. The other entries return or discard their bodies' results
// unchanged.
#define G723_ENTRY_CORES_SHARED(suffix) \
  int32_t G723AutocorrelationLags_##suffix(const int16_t * x, int16_t * r, int32_t * shiftOut) \
  { \
    if (!x || !r || !shiftOut) \
      return EngineNullPointer; \
    G723AutocorrelationLagsBody(x, r, shiftOut); \
    return EngineOk; \
  } \
  int32_t G723LpcToLspBody_##suffix(const int16_t * lpc, int16_t * lsp) \
  { \
    return G723LpcToLspBody(lpc, lsp); \
  } \
  int32_t G723LspRootSearch_##suffix(const int16_t * s, int16_t * lsp) \
  { \
    return G723LspRootSearchBody(s, lsp); \
  } \
  void NormalizeI32ToI16_##suffix(const int32_t * src, int16_t * dst, int32_t n) \
  { \
    NormalizeI32ToI16Body(src, dst, n); \
  } \
  void G723QuantizeLspSearch_##suffix(const int16_t * prevLsp, int16_t * target, int16_t * index) \
  { \
    G723QuantizeLspSearchBody(prevLsp, target, index); \
  } \
  int32_t G723LspToLpcBody_##suffix(int16_t * v) \
  { \
    return G723LspToLpcBody(v, v); \
  }
