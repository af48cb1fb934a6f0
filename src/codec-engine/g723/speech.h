// The G.723.1 speech primitives: LSP decoding and conversion, the adaptive
// codebook, the pitch and formant post-filters, the synthesis filter and the
// 16-bit vector steps around them. Each is a dispatched family in six copies.
//
// EnergyScaledI16(src, len, shift, energy): sum of (src[i] >> shift)^2,
//   saturated to 2^31 - 1 with status 12 (EngineUnstableFilter).
// MaxCrossCorrLagI16 / MaxCrossCorrLagForwardI16(src, len, lagMin, lagMax,
//   maxOut, lagOut): the lag of the largest sum of src[i] * src[i -+ lag]
//   (32-bit wrapping, the smallest lag of equal sums), twice that sum
//   saturated; lag 0 and -2^31 for an empty range.
// AddWeightedI16(x, wx, y, wy, dst, len, shift): dst = sat((wx x + wy y +
//   round) >> shift), the sum exact.
// MulShiftRoundI16(a, b, dst, len, shift): dst = sat((a b + round) >> shift).
// AddLaggedScaledInPlaceI16(gain, lag, vec, len): vec[n] += (gain vec[n -
//   lag]) >> 15 in ascending n: wrapping for lags below 4, saturated from 4
//   (the term itself saturated from lag 8, its low 16 bits for lags 4 to 7).
// RescaleToPeakI16 / RescaleToPeakCopyI16: the peak brought *exp bits below
//   0x4000..0x7FFF; *exp receives the shift applied.
// G723DecodeLsp(index, prevLsp, erased, lsp): predictive split-VQ decoding
//   with spacing; G723LspUnstable when ten passes leave it too close.
// G723LspToLpc(lsp, lpc): LSPs (0..32767) to ten Q13 LPC coefficients.
// G723DecodeAdaptiveCodebook(lag, lagIndex, gainIndex, hist, out, rateCode):
//   the five-tap pitch contribution of one subframe from the 145 samples
//   before hist + 145.
// G723PitchPostfilterParams(lag, frame, index, gain, scale, subframe,
//   rateCode): the pitch post-filter of one subframe of frame.
// G723SynthesisFilter(coeffs, signal, count, shift, memory): 1/A(z) in place;
//   status 12 when an output saturated (a null memory: zero state, wrapping).
// G723PoleZeroFilter60Wide(coeffs, input, wide, memory): the formant
//   post-filter's pole-zero part, 32-bit outputs.
// G723TiltCompensation(k, input, output) and G723PostfilterGainScale(energy,
//   speech, gain): the formant post-filter's last steps.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"
#include "codec-engine/g723/speech_status.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#include "codec-engine/g723/speech.def"
#undef ENGINE_FAMILY
ENGINE_EXTERN_C_END
