// One processor level's copies of the speech primitives: each is its body.
#pragma once

#include "codec-engine/g723/speech.h"
#include "codec-engine/g723/speech_bodies.h"

// Expands, for one suffix, the sixteen exported copies, each returning its body's status with its
// arguments passed through unchanged. Every file that expands it compiles those static inline
// bodies at its own processor level, and the C++ copy files wrap it in extern "C" to give the
// copies C linkage. The two cross-correlation searches share one body and differ only in
// direction: -1 reads src[i - lag], 1 reads src[i + lag]. The adaptive-codebook and pitch
// post-filter copies take lag, lagIndex, gainIndex and subframe as int16_t, so the body's range
// checks see them after narrowing to 16 bits.
#define G723_SPEECH_COPIES(suffix) \
  int32_t EnergyScaledI16_##suffix(const int16_t * src, int32_t len, int32_t shift, int32_t * energy) \
  { \
    return EnergyScaledI16Body(src, len, shift, energy); \
  } \
  int32_t MaxCrossCorrLagI16_##suffix(const int16_t * src, int32_t len, int32_t lagMin, int32_t lagMax, int32_t * maxOut, int32_t * lagOut) \
  { \
    return MaxCrossCorrLagBody(src, len, lagMin, lagMax, maxOut, lagOut, -1); \
  } \
  int32_t MaxCrossCorrLagForwardI16_##suffix(const int16_t * src, int32_t len, int32_t lagMin, int32_t lagMax, int32_t * maxOut, int32_t * lagOut) \
  { \
    return MaxCrossCorrLagBody(src, len, lagMin, lagMax, maxOut, lagOut, 1); \
  } \
  int32_t AddWeightedI16_##suffix(const int16_t * x, int32_t wx, const int16_t * y, int32_t wy, int16_t * dst, int32_t len, int32_t shift) \
  { \
    return AddWeightedI16Body(x, wx, y, wy, dst, len, shift); \
  } \
  int32_t MulShiftRoundI16_##suffix(const int16_t * a, const int16_t * b, int16_t * dst, int32_t len, int32_t shift) \
  { \
    return MulShiftRoundI16Body(a, b, dst, len, shift); \
  } \
  int32_t AddLaggedScaledInPlaceI16_##suffix(int32_t gain, int32_t lag, int16_t * vec, int32_t len) \
  { \
    return AddLaggedScaledInPlaceI16Body(gain, lag, vec, len); \
  } \
  int32_t RescaleToPeakI16_##suffix(int16_t * vec, int32_t len, int32_t * exp) \
  { \
    return RescaleToPeakI16Body(vec, len, exp); \
  } \
  int32_t RescaleToPeakCopyI16_##suffix(const int16_t * src, int16_t * dst, int32_t len, int32_t * exp) \
  { \
    return RescaleToPeakCopyI16Body(src, dst, len, exp); \
  } \
  int32_t G723DecodeLsp_##suffix(const int16_t * index, const int16_t * prevLsp, int32_t erased, int16_t * lsp) \
  { \
    return G723DecodeLspBody(index, prevLsp, erased, lsp); \
  } \
  int32_t G723LspToLpc_##suffix(const int16_t * lsp, int16_t * lpc) \
  { \
    return G723LspToLpcBody(lsp, lpc); \
  } \
  int32_t G723DecodeAdaptiveCodebook_##suffix(int16_t lag, int16_t lagIndex, int16_t gainIndex, const int16_t * hist, int16_t * out, int32_t rateCode) \
  { \
    return G723DecodeAdaptiveCodebookBody(lag, lagIndex, gainIndex, hist, out, rateCode); \
  } \
  int32_t G723PitchPostfilterParams_##suffix(int16_t lag, const int16_t * frame, int16_t * indexOut, int16_t * gainOut, int16_t * scaleOut, int16_t subframe, int32_t rateCode) \
  { \
    return G723PitchPostfilterParamsBody(lag, frame, indexOut, gainOut, scaleOut, subframe, rateCode); \
  } \
  int32_t G723SynthesisFilter_##suffix(const int16_t * coeffs, int16_t * signal, int32_t count, int32_t shift, const int16_t * memory) \
  { \
    return G723SynthesisFilterBody(coeffs, signal, count, shift, memory); \
  } \
  int32_t G723PoleZeroFilter60Wide_##suffix(const int16_t * coeffs, const int16_t * input, int32_t * wide, int16_t * memory) \
  { \
    return G723PoleZeroFilter60WideBody(coeffs, input, wide, memory); \
  } \
  int32_t G723TiltCompensation_##suffix(int32_t k, const int32_t * input, int16_t * output) \
  { \
    return G723TiltCompensationBody(k, input, output); \
  } \
  int32_t G723PostfilterGainScale_##suffix(int32_t energyIn, int16_t * speech, int16_t * gainState) \
  { \
    return G723PostfilterGainScaleBody(energyIn, speech, gainState); \
  }
