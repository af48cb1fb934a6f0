// Codebook and correlation kernels of the encoder's processor modules that
// nothing calls, kept so that every module is complete. They check nothing
// and return no status; products are exact and sums wrap modulo 2^32 unless
// a line says otherwise.
//
// AutoCorrHistoryI32(x, n, out, lags, scratch): out[l] = sum of x[k]*x[k-l]
//   over k < n, for l < lags (so lags - 1 samples before x are read). Each
//   sum is four partial sums (pairs of products by position modulo 8, a
//   left-over group of four to sums 0 and 1, the last singles to sum 0)
//   joined by saturating additions 0 + 1, + 2, + 3. An x that is not 16-byte
//   aligned is first copied to the aligned scratch (2n bytes).
// FirQ15RoundI16(c, x, order, out, n, scratch): out[i] = sat16((c[0] x[i] +
//   ... + c[3] x[i+3] + 0x4000) >> 15); order is not read. For n >= 4 the
//   scratch (16-byte aligned, 80 bytes) gets four rows of eight words (the
//   taps at word offsets 0..3 of row 0..3, zeros elsewhere) and four 32-bit
//   words 0x4000.
// The pulse-codebook set: 5 tracks of 8 positions 2t + 10p in an 80-sample
// h; E(q) = sum of h[a]^2 over a <= 79 - q, C(q, r) = sum of h[a]
// h[a + |q - r|] over a <= 79 - max(q, r).
// PulseCorrMatrixI32(h, out): out[8t + p] = E(pos(t, p)); then 8 blocks of
//   64, out[40 + 64b + 8i + j] = C(pos(t1, i), pos(t2, j)) for the track
//   pairs (0,1) (1,1) (0,3) (3,4) (1,2) (1,3) (1,4) (2,3).
// PulseCorrMatrixRoundI16(h, diag, cross): diag[8t + p] = upper 16 bits of
//   E + 0x8000; cross[64b + 8i + j] = C + 0x4000 for the pairs (0,1) (1,2)
//   (2,3) (3,4) (4,0).
// PulseSignAbsI16(d, sign, mag): for 40 values, sign -1 (negative) or +1
//   from PulseSignTable, mag the larger of d and its 16-bit negation.
// PulsePairSearchI16: over a, b = 0..7 (a outer), c = ps + d[pA + 5a] +
//   d[pB + 5b] and e = (X[a][b] + eB[b]) + (alp + eA[a]), each addition
//   saturating to 16 bits; the score (c c >> 15, low 16 bits) replaces the
//   best num/den (from -1/1) when score den > e num; pA + 5a, pB + 5b and e
//   of the best go to outA, outB and alp (the first candidate's when none
//   beats the start).
// PulsePairSearchI32: c = sat16(d[pA + 5a] + d[pB + 5b]), e = sat16((2
//   X[a][b] + eB[b] + eA[a]) >> 4); a candidate beating *num / *den replaces
//   them; 1 with the final best's positions in outB and outA, or 0 leaving
//   everything unchanged.
// G723AcelpSearchInnerLoopMmx(matrix, dn3, alpBest, ps2, sqBest, alp2, i0,
//   i1, i2): the fourth-pulse scan of the 5.3 kbit/s search over the 416-cell
//   correlation matrix: for slot k, ps = ps2 + dn3[8k], sq = low16(ps ps >>
//   15), alp = sat16((alp2 + 2 (rri0i3 + rri1i3 + rri2i3) + (rr3[k] >> 15))
//   >> 4); k replaces the best pair when alpBest sq > sqBest alp. Answers the
//   last slot that did, or -1.
// G723MpMlqPlacePulsesMmx(corr, work, w, amps, pos, gain, np): places pulses
//   1..np-1 of a 6.3 kbit/s candidate after the first at pos[0]: each pulse
//   of amplitude a (+-gain by the sign of w at its index) adds -2a
//   corr[|l - b|] to the free w[l] (wrapping), and the next goes to the free
//   index of the largest |w| (the lowest among equals; -2^31 counts as the
//   smallest). The masks of the chosen indices become 0.
// G723AcelpWidenMatrix(src, dst): 416 values times 2^15.
// G723AcelpNarrowMatrix(src, dst): 416 values >> 15, saturated.
// The pulse-pair scans of a 40-sample algebraic codebook score a candidate
// by c = sat16 of its correlations' sum, sq = (c c >> 15) cut to 16 bits,
// and an energy e; (sq, e) replaces the best (num, den) when sq den > e num.
// AcelpTrackSearchI16(d, energy, cross, first, second, step, pos, corr): the
//   pair i = first + step a (i < 40), j = second + step b (b < 8, j < 40)
//   with e = sat16((energy[i] + energy[j] + 2 cross[40 i + j]) >> 2); the
//   best (from -1 / 1) goes to pos[0], pos[1] and its c to *corr.
// AcelpPairSearchI16(d, eA, eB, cross, first, second, best, posA, posB): the
//   8 x 8 pairs first + 5 a, second + 5 b (a outer) with e = sat16((eA[a] +
//   eB[b] + cross[8 a + b] + 2) >> 2) against best[0] / best[1]; answers 1
//   with the positions and the new best when a pair beat it, else 0.
// AcelpTrackBestI16(corr, energy, ps, alp, shift, best): the best of one
//   track's eight positions, c = sat16(ps + corr[k]), e = sat16((alp +
//   energy[k] + 2^(shift - 1)) >> shift) (the modules' four forms are the
//   shifts 2 and 4); answers the last k that beat best[0] / best[1], or -1.
// InterpolateFracLagI16(exc, lag, frac, flag): exc[0 .. 39] interpolated
//   from the excitation lag samples back at the phase p = -frac sixths
//   (doubled with the flag set: thirds); a negative p is taken from the
//   sample before, p + 6. Output j = sat16((sum of c_p[k] exc[j - lag - 9 +
//   k], k < 20, + 2^14) >> 15) with c_p[k] = b[p + 6 (9 - k)] for k <= 9 and
//   b[6 - p + 6 (k - 10)] after, b the 61-tap 1/6-resolution filter in Q15.
//   Outputs are formed four at a time, each group stored before the next is
//   formed. A phase outside 0 .. 6 writes nothing.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// Row m, indexed by the byte mask of four 16-bit sign tests: word k is -1
// when bits 2k and 2k+1 are set, +1 when both are clear, else 0 (never read).
typedef struct PulseSignRows
{
  int16_t rows[256][4];
} PulseSignRows;

extern const PulseSignRows PulseSignTable;

// The working record of the 6.3 kbit/s pulse placement (16-byte aligned).
typedef struct G723MpMlqPulseWork
{
  int16_t rev[30];        // rev[k] = corr[29 - k]
  int16_t reserved[2];
  int32_t mask[30];       // -1 for a free grid index, 0 for one holding a pulse
} G723MpMlqPulseWork;

#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/g723/codebook_kernels.def"
#undef ENGINE_KERNEL

ENGINE_EXTERN_C_END
