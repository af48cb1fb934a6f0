// The named bodies of the G.723.1 speech and analysis entries: what a copy
// of an entry runs after its checks, callable on its own. None checks its
// arguments; each gives the generic copy's results.
//
// G723RemoveDcCore(src, dst, state): the DC-removal filter over 240 samples
//   (dst may be src).
// MulShiftRoundInPlaceI16Core(w, x, len, shift, r): x = sat((w x + r) >>
//   shift), the sum modulo 2^32; a shift of 31 or more leaves the sign.
// G723AutocorrelationLags(x, r, shiftOut): the eleven normalised
//   autocorrelations of 180 windowed samples and their shift; -8 for a null
//   pointer. G723AutocorrelationLagsCore(x, out, n, count, shift, work):
//   out[k - 1] = (sum x[i] x[i + k], i < n - k) << shift for k = 1 ..
//   count, modulo 2^32; work is not needed.
// G723LpcToLspBody(lpc, lsp): ten LSPs by the fast root search, the
//   exhaustive one when it finds fewer; 0, or 1 when neither finds ten.
// G723LspRootSearch(s, lsp): the exhaustive search over the twelve
//   normalised polynomial coefficients; 0 when ten roots were found.
// NormalizeI32ToI16 / NormalizeI32ToI16Core(src, dst, n): 32-bit values to
//   16 bits with the one shift that brings the largest magnitude to the top.
// G723QuantizeLspSearch(prevLsp, target, index): the three band indices of
//   the LSPs in target (overwritten with the prediction residual).
//   G723QuantizeLspSearchCore(r, w, out): the codebook scan of a weighted
//   residual; answers band 2's index.
// G723LspToLpcBody(v): ten LSPs to LPC coefficients in place; -8 for null.
//   G723LspToLpcCore(v): the same without the check.
// RescaleToPeakI16Core(vec, len, exp) / RescaleToPeakCopyI16Core(src, dst,
//   len, exp): *exp holds the headroom on entry and the normalising shift
//   (16 for zeros) on return.
// AddWeightedI16Core(x, a, y, b, dst, n, s, r): dst = sat((a x + b y + r) >>
//   s), the sum exact.
// AddLaggedScaledI16Core(gain, lag, src, dst, len) and
//   AddLaggedScaledInPlaceI16Core / Core2(gain, lag, vec, len): the bodies of
//   AddLaggedScaledI16 and AddLaggedScaledInPlaceI16.
// G723HarmonicWeightDiffCore(a, lag, src, dst): the body of
//   G723HarmonicWeightDiff.
// G723PerceptualWeightingFilterCore(coeffs, src, shift, dst, mem): the
//   weighting filter for shifts 0 and 1 (any other shift counts as 1);
//   Core2(coeffs, src, dst, mem, shift) for every shift.
// G723PoleZeroFilter60Core / G723PoleZeroFilter60WideCore: the bodies of the
//   pole-zero filters, taking either the staged inputs (the memory's ten
//   inputs, then the sixty of the subframe) or the subframe itself.
//   G723PoleZeroFilter60WideCoreMmx takes the staged inputs.
// G723SynthesisFilterCore2(coeffs, src, dst, count, shift): the zero-state
//   synthesis filter, wrapping (dst may be src).
// G723AllPoleFilter60Core(coeffs, src, dst, memory), and (coeffs, src,
//   memory, dst, len) in slots 1 to 3: the all-pole filter's body.
// G723TiltCompensationCore(k, src, dst) and G723PostfilterGainScaleCore(a,
//   x, g), a being the target gain plus 8: the post-filter's last steps.
// ConvolveScaledI16Core(h, n, x, y, m, s + 1) in slots 4 and 5 (orders 8,
//   10 and 16 only; any other order writes nothing); ConvolveScaledI16Core
//   in slots 1 to 3, Core2 and Core3 (h, n, x, y, m, 15 - s, scratch): the
//   bodies of ConvolveScaledI16.
// ConvolveI16ToI32Core(x, h, y, n, work) / Core2(x, h, y, n): y[i] = sum
//   x[k] h[i - k], k <= i, wrapping.
// MaxCrossCorrLagI16Core / MaxCrossCorrLagForwardI16Core(x, lagMin, lagMax,
//   n, pMax, pLag): the backward and forward lag searches.
//   MaxCrossCorrLagI16WideCore(xa, n, y, count, pMax): the backward search
//   of count lags of xa against y (the signal at the smallest lag); answers
//   the index of the best lag.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/g723/analysis_types.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/g723/entry_cores.def"
#undef ENGINE_KERNEL
ENGINE_EXTERN_C_END
