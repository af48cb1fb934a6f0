// The routines under the G.723.1 codebook searches, by name. None checks its
// arguments unless it answers a status; each gives the generic copy's
// results.
//
// G723BuildLaggedExcitation / Core(hist, v, lag): v[0] = hist[143 - lag],
//   v[1] = hist[144 - lag], v[2 + i] = hist[145 - lag + i mod lag].
// G723FiveTapPitchFilter(gains, v, out) / G723FiveTapPitchFilterCore(v,
//   taps, y): out[n] = sum v[n + k] gains[k] / 2^14, rounded and saturated.
// G723AdaptiveCodebookCorrelate(target, impulse, hist, lag, subframe, terms,
//   scratch): the twenty correlation terms of each candidate lag (three, or
//   four in odd subframes) normalised to 16 bits together; scratch is not
//   needed.
// G723FilterLaggedExcitation / G723FilterLaggedExcitation2(h, u, windows,
//   rows): the five rows (64 values apart, 60..63 zero) of the lagged
//   excitation u filtered by h; the SSE2 G723FilterLaggedExcitation2(h, u,
//   rows, scratch) builds its windows itself. G723ImpulseToeplitzRows /
//   G723ArrangeImpulseResponse(h, windows): windows[8 m + i] = h[m - i], 0
//   where m < i, for m = 0 .. 59. The windows carry nothing the rows need
//   beyond h.
// G723UpdateFilteredRow40_Ssse3(impulse, row, c, shift, shift0): row[n] =
//   sat16(row[n - 1] + sat16((c impulse[n]) >> shift)) for n = 39 .. 1,
//   row[0] = c >> shift0 (c 16 bits, shifts of 31 and more as 31).
// G723MpMlqEstimateGain(x, n, step, corr, count, exp): corr[0] the
//   normalised doubled energy (clipped to 2^30 - 1 first), corr[k] the lag
//   k step autocorrelation with one more left shift, rounded to 16 bits;
//   *exp the normalisation. G723MpMlqEstimateGainCore_Ssse3 and
//   AutoCorrStride2RoundI16(x, len, out, count, shift): out[k - 1] for lag 2k
//   over len + 2 values, k = 1 .. count. AutoCorrStrideRoundSatI16(x, out, n,
//   step, count, shift): out[1 .. count - 1] likewise at the step.
// BackwardCorrelateI16(h, t, n, out, shift): out[i] = (sum h[j] t[i + j],
//   wrapping) shifted right by shift or left by -shift; -8, -6 or 0. Core and
//   Scratch(h, n, t, out, s, scratch), Core2 and Any(h, t, n, out, s), Rows(h,
//   t, out, n, shift, scratch) the same without checks.
// G723MpMlqFindPulses(h, t, pos, amp, best, grid, level, np, improved): both
//   grids' pulse candidates of one impulse response; a candidate scoring
//   above *best replaces it with its list, grid and level, *improved then 1;
//   -8 for a null pointer, -5 for np other than 5 or 6.
// G723MpMlqMaxPulse(err, wrk, grid, c0, pos0, level): the grid's
//   correlations into wrk, the position of the largest and the level nearest
//   to it (minus one). G723MpMlqPrepareReversed(corr, work): work's reversed
//   correlations and free masks. G723MpMlqPlacePulses(corr, work, w, amps,
//   pos, gain, np): pulses 1 .. np - 1 after the first at pos[0], taken from
//   work's free masks (cleared as they are taken). G723MpMlqScorePulses(h,
//   t, amps, pos, np, score): the candidate's score.
// G723BackwardFilterBody(h, x, d, n, scale): d = the doubled correlations of
//   x with h shifted right by *scale + 16 minus the largest's normalisation
//   (at most 16); *scale receives that shift. The short cores do the same
//   with a base of 2; G723BackwardFilterShortCore answers the shift in slots
//   1 to 3.
// G723AcelpCorrelationMatrixCore(g, matrix): the 416 correlations from the
//   normalised response after four zeros (g[4 + k]).
// G723AcelpSearchSigns_Generic, G723AcelpSearchCore (slots 1, 2) and
//   G723AcelpSearchCore2 (slots 3 to 5)(cross, signs): each cross-block value
//   (cross starts at value 32 of the matrix) becomes its Q15 value times the
//   signs of its two positions. G723AcelpSearchCore (slots 3 to 5) and
//   G723AcelpSearchCore2 (slots 1, 2)(matrix, dn3, alpBest, ps2, sqBest,
//   alp2, i0, i1, i2): the fourth-pulse scan; answers the last slot that
//   beat the best pair, or -1.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/g723/codebook_kernels.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/g723/codebook_cores.def"
#undef ENGINE_KERNEL
ENGINE_EXTERN_C_END
