// The codebook-search routines that have a generic copy, defined once for the
// generic and the SSE2 level.
#pragma once

#include "codec-engine/g723/codebook_cores.h"
#include "codec-engine/g723/search_bodies.h"

#include "codec-engine/g723/acelp_body.inc"

// Defines the shared routines for the given suffix as thin wrappers over common bodies, so the
// generic and SSE2 copies compute the same way. Only BackwardCorrelateI16 and G723MpMlqFindPulses
// check their arguments. A null pointer answers EngineNullPointer before anything is written, n <=
// 0 answers EngineBadLength, and np other than 5 or 6 answers G723BadPulseCount. The scratch of
// G723AdaptiveCodebookCorrelate is ignored. G723BackwardFilterBody reads *scale as its base and
// overwrites it with the shift it used, so *scale must be set before each call.
#define G723_CODEBOOK_CORES_SHARED(suffix) \
  void G723BuildLaggedExcitation_##suffix(const int16_t * hist, int16_t * v, int32_t lag) \
  { \
    G723BuildLaggedExcitationBody(hist, v, lag); \
  } \
  void G723FiveTapPitchFilter_##suffix(const int16_t * gains, const int16_t * v, int16_t * out) \
  { \
    G723FiveTapStep(gains, v, out); \
  } \
  void G723AdaptiveCodebookCorrelate_##suffix(const int16_t * target, const int16_t * impulse, const int16_t * hist, \
                                              int32_t lag, int32_t subframe, int16_t * terms, void * scratch) \
  { \
    (void)scratch; \
    G723AdaptiveCodebookCorrelateBody(target, impulse, hist, lag, subframe, terms); \
  } \
  void G723MpMlqEstimateGain_##suffix(const int16_t * x, int32_t n, int32_t step, int16_t * corr, int32_t count, \
                                      int32_t * exp) \
  { \
    *exp = G723MpMlqGainTerms(x, n, step, corr, count); \
  } \
  int32_t BackwardCorrelateI16_##suffix(const int16_t * h, const int16_t * t, int32_t n, int32_t * out, int32_t shift) \
  { \
    if (!h || !t || !out) \
      return EngineNullPointer; \
    if (n <= 0) \
      return EngineBadLength; \
    G723BackwardCorrelateStep(h, t, n, out, shift); \
    return EngineOk; \
  } \
  int32_t G723MpMlqFindPulses_##suffix(const int16_t * h, const int16_t * t, int16_t * pos, int16_t * amp, \
                                       int32_t * best, int16_t * grid, int16_t * level, int32_t np, int32_t * improved) \
  { \
    if (!h || !t || !pos || !amp || !best || !grid || !level || !improved) \
      return EngineNullPointer; \
    if (np != 5 && np != 6) \
      return G723BadPulseCount; \
    G723MpMlqFindPulsesBody(h, t, pos, amp, best, grid, level, np, improved); \
    return EngineOk; \
  } \
  void G723MpMlqMaxPulse_##suffix(const int32_t * err, int32_t * wrk, int32_t grid, int32_t c0, int16_t * pos0, \
                                  int16_t * level) \
  { \
    G723MpMlqMaxPulseStep(err, wrk, grid, c0, pos0, level); \
  } \
  void G723BackwardFilterBody_##suffix(const int16_t * h, const int16_t * x, int16_t * d, int32_t n, int32_t * scale) \
  { \
    *scale = G723BackwardFilterStep(h, x, d, n, *scale); \
  }
