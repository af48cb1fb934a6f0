// Fixed-point kernels for 16-bit echo cancelling: windowed multiply-
// accumulate of a filter bank, a time-domain adaptive filter, energy sums,
// a floored subtraction, an offset permutation and a tone-burst detector.
// SIMD copies only; they check nothing (valid pointers, counts of at least
// 1). sat16/sat32 clamp; shifts are arithmetic; 64-bit sums wrap.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// The record of DetectToneBurstsI16. The caller fills coefficients, the
// burst-length bounds, the gap limit and the smoothing factor and clears the
// rest before the first call.
typedef struct
{
  const int32_t * coefficients; // b0 | b1 << 16, a1 | a2 << 16 (Q12)
  uint32_t outputPower;         // Py
  uint32_t inputPower;          // Px
  uint32_t inputHistory;        // x1 | x2 << 16
  uint32_t outputHistory;       // y1 | y2 << 16
  int32_t burstLength;          // A
  int32_t lowerLength;
  int32_t upperLength;
  int32_t sinceTone;            // B
  int32_t gapLimit;
  int32_t validBursts;          // C
  int32_t smoothing;            // alpha in the low half (Q14)
} ToneBurstState;

// WindowMulAccQ13I16(x, w, acc, n): acc[i] = sat16(acc[i] +
//   sat16((x[i] w[i] + 4096) >> 13)).
// WindowRevMulAccQ13I16(x, wEnd, acc, n): the same with w[i] = wEnd[-1-i].
// FirErrorQ15I16(x, d, e, n, h, taps): e[i] = sat16(d[i] - S), S the
//   saturating 32-bit sum of (h[k] x[i-1-k] + 16384) >> 15.
// NlmsStepQ15I16(x, d, mu, e, n, h, taps, g): per sample the taps move by
//   (g x[i-1-k] + 4096) >> 13, the output uses x[i-k], and g becomes
//   (mu[i] e[i] + 1024) >> 11; *g = sat16(g) at the end.
// SumSquaresI16(src, n, out): the exact sum of squares.
// SumSquaresBiasShiftI16(src, n, s, bias, out): lanes (singles up to a
//   16-byte boundary, then pairs, a last single), each (squares + bias)
//   wrapped to 32 bits, shifted right by s, added as unsigned.
// SumSquaresQuadsI16(src, n, out): n groups of four; the squares of the
//   values at even positions.
// EnergyComplexI32(src, n, out): sum of Re^2 + Im^2, exact squares.
// SubFloorZeroI32(x, y, n): y[i] = max(0, sat32(y[i] - x[i])).
// BinEnergyRowsI32(rows, n, k, out): Re^2 + Im^2 of rows[r][k] summed.
// PermuteByOffsets64(srcOff, dstOff, n, base): the 8 bytes at base +
//   srcOff[i] to base + dstOff[i], in pairs read before written; base.
// DetectToneBurstsI16(src, n, state): 1 once a second valid tone burst has
//   ended within the gap limit during the call, else 0.
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/echo/fixed_kernels/fixed_kernels.def"
#undef ENGINE_KERNEL

ENGINE_EXTERN_C_END
