// Filter cores of the encoder's processor modules that no entry calls (but
// for G723SynthesisFilterCore, which the entries' bodies replace), kept so
// that every module is complete. They check nothing. Sums are 32 bits and
// wrap; "low16" keeps the low 16 bits, "sat16" saturates; shifts are
// arithmetic. Feedback coefficients are negated with saturation.
//
// Synthesis cores (coeffs c[0..10], src x, memory y[-10..-1] oldest first
// and read only, dst, count >= 1, shift): v = (c[0] x[n] - sum c[k]
// y[n-k] + round) >> s, y[n] fed back. G723SynthesisFilterCore: s = 12
// (round 2048) for shift 12, else 13 (4096); y = sat16(v); returns non-zero
// when an output saturated. G723SynthesisFilterWrapCore: y = low16(v).
// SynthesisFilterTruncCore: y = low16(v) with round 2^(s-1) for s = 1..16
// (the SSSE3 copy: 12, or 13 for any other shift).
// G723AllPoleFilter60WrapCore(coeffs, src, memory, dst, count): dst[n] =
//   c[0] x[n] + sum c[k] y[n-k]; y[n] = low16((dst[n] + 4096) >> 13); the
//   memory takes the last ten y.
// LpcResidual40Core(a, x, y): y[n] = low16((sum a[i] x[n-i] + 2048) >> 12),
//   n < 40, x[-10..-1] read.
// PoleZeroFilter40Core(coef, x, y, mem, scratch): coef = a[0..10], b[0..10];
//   x[0..9] past inputs, x[10..49] new ones; u[n] = low16((sum a[i] x[10 + n
//   - i] + 2048) >> 12), y[n] = low16((b[0] u[n] - sum b[i] y[n-i] + 2048)
//   >> 12), y[-10..-1] from mem, which takes y[30..39]. The Sat form shifts
//   as ((S >> 11) + 1) >> 1 and saturates y. The scratch is not needed.
// FirstOrderFirInPlaceI16(a, x, n, s, r, memory): x[i] = sat16((2^15 x[i] -
//   a x[i-1] + r) >> s) from the inputs, x[-1] = *memory (not updated).
// FirstOrderIirI32ToI16(a, x, y, n, memory): y[i] = sat16((a y[i-1] + 4
//   (x[i] & ~15) + 2^13) >> 14); y[-1] = *memory, which takes y[n-1].
// FirstOrderIirInPlaceI16(a, x, n, memory): x[i] = sat16((a x[i-1] + 2^14
//   x[i] + 2^14) >> 15) on the outputs; the memory gives x[-1] and takes the
//   last output. Weights a count by their low 16 bits.
// ConvolveCausalRoundI16Core2/Core(h, x, y, n, scratch): y[i] = low16((sum
//   h[k] x[i-k] over k <= i + 2^14) >> 15); the scratch is not needed.
// UpdateFilteredLag40I16(x, y, g, s, s2): the 40-sample y moves up one
//   element, y[i] = sat16(y[i-1] + sat16((g x[i]) >> min(s, 31))), and y[0] =
//   g >> s2, g being 16 bits.
// FilteredExcitationUpdate40I16 (SSE2) / UpdateFilteredExcitation40I16
//   (h, y, g, s, s0): the same move, y[i] = sat16(y[i-1] + low16((g h[i]) >>
//   s)).
// FirQ15RoundI16 (SSE2; the SSE4.1 form is in codebook_kernels.h) /
//   FirQ15I16 (taps, x, order, out, count): out[i] = (sum taps[k] x[i + k] +
//   0x4000) >> 15 over 4 taps (order 4), saturated, or else 16 taps, low 16
//   bits. FirQ15I16 keeps the low 16 bits of an odd last 4-tap output too.
//   Fir16By40Q15I16(c, x, y): 16 taps, 40 outputs.
// G723FiveTapPitchFilterStepCore(v, taps, y): the five-tap pitch filter one
//   output at a time: D = 2 sum v[i + j] taps[j] (wrapping), y[i] = 32767
//   for D >= 2^30 - 2^14, -32768 for D <= -2^30, else (2D + 0x8000) >> 16,
//   i < 60.
// SecondOrderFilterCore_Ssse3(signal, count, mode, state): a second-order
//   recursive filter in place over count samples (record below). With S =
//   b0 x[n] + b1 x[n-1] + b2 x[n-2] + M(Y[n-1], a1) + M(Y[n-2], a2), a
//   32-bit wrapping sum in which M(Y, a) = (Y >> 16) a + ((((Y & 0xFFFF) >>
//   1) a) >> 15) is Y a / 2^16 in split 32-by-16-bit arithmetic:
//   y[n] = (S + 2048) >> 12, 32767 from S >= 2^27 - 2049, -32768 from S <=
//   -2^27. The kept output Y[n] is 16 S in mode 3 (2^31 - 1 from S >= 2^27 -
//   1, -2^31 from S <= -2^27) and 8 S in any other mode (2^31 - 1 from S >=
//   2^28 - 1, -2^31 from S <= -2^28): with Q12 taps, the feedback taps are
//   Q12 in mode 3 and Q13 otherwise. The record carries x[n-1], x[n-2],
//   Y[n-1] and Y[n-2] from call to call.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// The record of SecondOrderFilterCore_Ssse3: five taps, then the last two
// inputs and the last two kept outputs, newest first.
typedef struct SecondOrderFilterState
{
  int16_t b[3];      // feed-forward taps b0, b1, b2
  int16_t a[2];      // feedback taps a1, a2 (added)
  int16_t x[2];      // x[n-1], x[n-2]
  int16_t reserved;
  int32_t y[2];      // Y[n-1], Y[n-2]
} SecondOrderFilterState;

#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/g723/filter_cores.def"
#undef ENGINE_KERNEL

ENGINE_EXTERN_C_END
