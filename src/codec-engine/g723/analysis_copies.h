// One processor level's copies of the encoder's analysis and search
// primitives: each is its body.
#pragma once

#include "codec-engine/g723/analysis.h"
#include "codec-engine/g723/analysis_bodies.h"
#include "codec-engine/g723/search_bodies.h"

#include "codec-engine/g723/acelp_body.inc"

// Expanded at file scope, it defines one function per analysis or search primitive, each named
// with the given suffix and forwarding its arguments unchanged to the matching Body function,
// returning that result; the two sliding-energy and cross-correlation copies return nothing.
// G723LpcToLsp and G723BackwardFilter forward to their EntryBody variants instead. Each suffix may
// be expanded only once per program, since a second expansion would define the same external names
// again.
#define G723_ANALYSIS_COPIES(suffix) \
  int32_t G723RemoveDc_##suffix(const int16_t * src, int16_t * dst, G723RemoveDcState * state) \
  { \
    return G723RemoveDcBody(src, dst, state); \
  } \
  int32_t G723Autocorrelation_##suffix(const int16_t * src, int16_t * exponent, int16_t * acf) \
  { \
    return G723AutocorrelationBody(src, exponent, acf); \
  } \
  int32_t G723LevinsonDurbin_##suffix(const int16_t * acf, uint16_t * sineDetector, int16_t * error, int16_t * lpc) \
  { \
    return G723LevinsonDurbinBody(acf, sineDetector, error, lpc); \
  } \
  int32_t MulShiftRoundInPlaceI16_##suffix(const int16_t * w, int16_t * x, int32_t len, int32_t shift) \
  { \
    return MulShiftRoundInPlaceI16Body(w, x, len, shift); \
  } \
  int32_t G723LpcToLsp_##suffix(const int16_t * lpc, const int16_t * prevLsp, int16_t * lsp) \
  { \
    return G723LpcToLspEntryBody(lpc, prevLsp, lsp); \
  } \
  int32_t G723QuantizeLsp_##suffix(const int16_t * lsp, const int16_t * prevLsp, int32_t * index) \
  { \
    return G723QuantizeLspBody(lsp, prevLsp, index); \
  } \
  int32_t G723EstimateOpenLoopPitch_##suffix(const int16_t * src, int16_t * lagOut) \
  { \
    return G723EstimateOpenLoopPitchBody(src, lagOut); \
  } \
  void SlidingEnergyI16_##suffix(const int16_t * src, int32_t len, int32_t * energies, int32_t count) \
  { \
    SlidingEnergyI16Body(src, len, energies, count); \
  } \
  void CrossCorrLagsI16_##suffix(const int16_t * x, const int16_t * y, int32_t len, int32_t * dst, int32_t lags) \
  { \
    CrossCorrLagsI16Body(x, y, len, dst, lags); \
  } \
  int32_t G723PerceptualWeightingFilter_##suffix(const int16_t * coeffs, const int32_t * src, int32_t shift, int16_t * dst, int16_t * mem) \
  { \
    return G723PerceptualWeightingFilterBody(coeffs, src, shift, dst, mem); \
  } \
  int32_t G723PoleZeroFilter60_##suffix(const int16_t * coeffs, int16_t * signal, int16_t * memory) \
  { \
    return G723PoleZeroFilter60Body(coeffs, signal, memory); \
  } \
  int32_t G723ComputeHarmonicWeighting_##suffix(int16_t olpLag, const int16_t * src, int16_t * lagOut, int16_t * gainOut) \
  { \
    return G723ComputeHarmonicWeightingBody(olpLag, src, lagOut, gainOut); \
  } \
  int32_t G723HarmonicWeightDiff_##suffix(int16_t a, int32_t lag, const int16_t * src, int16_t * dst) \
  { \
    return G723HarmonicWeightDiffBody(a, lag, src, dst); \
  } \
  int32_t AddLaggedScaledI16_##suffix(int16_t gain, int32_t lag, const int16_t * src, int16_t * dst, int32_t len) \
  { \
    return AddLaggedScaledI16Body(gain, lag, src, dst, len); \
  } \
  int32_t G723AllPoleFilter60_##suffix(const int16_t * coeffs, const int16_t * src, int32_t * dst, int16_t * memory) \
  { \
    return G723AllPoleFilter60Body(coeffs, src, dst, memory); \
  } \
  int32_t ConvolveScaledI16_##suffix(const int16_t * h, int32_t m, const int16_t * x, int16_t * y, int32_t n, int32_t s) \
  { \
    return ConvolveScaledI16Body(h, m, x, y, n, s); \
  } \
  int32_t ConvolveI16ToI32_##suffix(const int16_t * h, const int16_t * x, int32_t * y, int32_t n) \
  { \
    return ConvolveI16ToI32Body(h, x, y, n); \
  } \
  int32_t G723AdaptiveCodebookSearch_##suffix(int16_t lag, const int16_t * target, const int16_t * impulse, const int16_t * hist, const int32_t * errZones, int16_t * lagIndexOut, int16_t * gainIndexOut, int16_t subframe, int16_t toneFlag, int32_t rateCode) \
  { \
    return G723AdaptiveCodebookSearchBody(lag, target, impulse, hist, errZones, lagIndexOut, gainIndexOut, subframe, toneFlag, rateCode); \
  } \
  int32_t G723MpMlqSearch_##suffix(int32_t lag, const int16_t * h, const int16_t * x, int16_t * v, int16_t * grid, int16_t * train, int16_t * gainIndex, uint16_t * signs, int32_t * positionCode, int32_t sf) \
  { \
    return G723MpMlqSearchBody(lag, h, x, v, grid, train, gainIndex, signs, positionCode, sf); \
  } \
  int32_t G723BackwardFilter_##suffix(const int16_t * h, const int16_t * x, int32_t n, int16_t * d) \
  { \
    return G723BackwardFilterEntryBody(h, x, n, d); \
  } \
  int32_t G723AcelpCorrelationMatrix_##suffix(const int16_t * h, int32_t * rr) \
  { \
    return G723AcelpCorrelationMatrixBody(h, rr); \
  } \
  int32_t G723AcelpSearch_##suffix(const int16_t * d, int32_t * rr, int16_t * signs, int16_t * positions, int16_t * grid, int16_t * code, int16_t * budget) \
  { \
    return G723AcelpSearchBody(d, rr, signs, positions, grid, code, budget); \
  }
