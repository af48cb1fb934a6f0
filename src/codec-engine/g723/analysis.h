// The G.723.1 encoder's analysis and search primitives. Each is a dispatched
// family in six copies; statuses are the engine's (-8 null pointer, -6
// length, -7 argument, -13 shift).
//
// G723RemoveDc(src, dst, state): the DC-removal high-pass filter over 240
//   samples at half output scale.
// G723Autocorrelation(src, exponent, acf): 180 samples windowed, eleven
//   normalised autocorrelations with the white-noise correction and the lag
//   window; exponent 40 for silence.
// G723LevinsonDurbin(acf, sineDetector, error, lpc): ten Q13 predictor
//   coefficients; one bit per call enters the sine-detector word (set for a
//   near-pure tone or an early stop).
// MulShiftRoundInPlaceI16(w, x, len, shift): x = sat((w x + round) >> shift).
// G723LpcToLsp(lpc, prevLsp, lsp): the ten LSPs, or prevLsp when fewer than
//   ten roots are found.
// G723QuantizeLsp(lsp, prevLsp, index): the 24-bit index of the predictive
//   split vector quantiser (band 0 in bits 16..23).
// G723EstimateOpenLoopPitch(src, lagOut): the open-loop lag (18..142) of the
//   120 samples at src, 142 samples of history before them.
// SlidingEnergyI16(src, len, energies, count): energies[i] = the energy of
//   src[i .. i + len), wrapping after the first.
// CrossCorrLagsI16(x, y, len, dst, lags): dst[k] = twice sum x[j] y[j - k],
//   saturated.
// G723PerceptualWeightingFilter(coeffs, src, shift, dst, mem): the weighting
//   filter over 60 Q13 samples of 32 bits; the numerator part shifted left.
// G723PoleZeroFilter60(coeffs, signal, memory): the weighting filter of 60
//   16-bit samples in place, wrapping.
// G723ComputeHarmonicWeighting(olpLag, src, lagOut, gainOut): lag and gain of
//   the harmonic noise shaping of the subframe at src (145 samples before).
// G723HarmonicWeightDiff(a, lag, src, dst): dst -= src + (a src[-lag]) / 2^15.
// AddLaggedScaledI16(gain, lag, src, dst, len): dst = src + (gain src[-lag])
//   / 2^15, rounded, saturated.
// G723AllPoleFilter60(coeffs, src, dst, memory): 1/A(z) over 60 samples,
//   the unrounded Q13 sums out.
// ConvolveScaledI16(h, m, x, y, n, s): y = sat(sum h[k] x[i - k] / 2^(s+1)),
//   m + 1 taps, m samples of history before x.
// ConvolveI16ToI32(h, x, y, n): the zero-state convolution in 32 bits.
// G723AdaptiveCodebookSearch(lag, target, impulse, hist, errZones, lagIndex,
//   gainIndex, subframe, toneFlag, rateCode): the closed-loop lag offset and
//   five-tap gain vector, limited by the taming errors.
// G723MpMlqSearch(lag, h, x, v, grid, train, gainIndex, signs, positionCode,
//   sf): the 6.3 kbit/s multipulse excitation of one subframe and its codes.
// G723BackwardFilter(h, x, n, d): d = the correlation of x with h, doubled
//   and shifted so that the largest has 13 bits (at most 2 bits right).
// G723AcelpCorrelationMatrix(h, rr): the 416 correlations of the normalised
//   response between the even pulse positions: four diagonal blocks of 8,
//   then the cross blocks of the track pairs 01, 02, 03, 12, 13, 23.
// G723AcelpSearch(d, rr, signs, positions, grid, code, budget): the four
//   5.3 kbit/s pulses; folds the signs into rr's cross blocks and spends
//   the budget (plus 120) on the innermost level. Positions 60..63 are
//   reported but not placed in code.
//   Callers assert that lags given to AddLaggedScaledI16 and
//   G723HarmonicWeightDiff have that many samples of history: the primitives
//   do not test them.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"
#include "codec-engine/g723/analysis_types.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN
enum
{
  G723AcelpMatrixSize = 416
};

#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#include "codec-engine/g723/analysis.def"
#undef ENGINE_FAMILY

// The frame encoder's other name for the synthesis filter.
int32_t G723FirFilter60(const int16_t * coeffs, const int16_t * src, int32_t * dst, int16_t * memory);
ENGINE_EXTERN_C_END
