// Lagged and cross correlation kernels of the encoder's processor modules
// that nothing calls, kept so that every module is complete. They check
// nothing and return no status. Products are exact and sums wrap modulo
// 2^32 unless a line says otherwise; "doubled" saturates: a sum of 2^30 or
// more gives 2^31 - 1, one below -2^30 gives -2^31.
//
// Best-lag searches (a: 16-byte aligned; b reaches lags - 1 samples back):
// c(k) = sum of a[i] b[i - k] over i < n, for k < lags; the best starts at
// -2^31 and only a strictly greater c(k) replaces it; the result is its k
// (0 when none), *max its doubled value.
//   MaxCrossCorrLag40By3I16(x, y, max), CrossCorrBackLagMax40By3I16(a, b,
//   max): n = 40, three lags. CrossCorrBackLagMaxI16(a, n, b, lags, max).
// Forward lags: out[k] = the doubled sum of x[i] y[i + k] over i < len, for
// k < count (none for a count below 1; a len of 0 or less sums nothing).
//   CrossCorrLagsForwardI16(x, len, y, out, count),
//   CrossCorrLagsDoubledI16(a, n, b, out, count), and their 80-sample forms.
// AutoCorrLagsRoundSatI16(x, out, n, count, shift): for k = 1..count-1 the
//   sum of x[i] x[i + k] over i < n - k, pair by pair into one accumulator
//   that saturates at every addition; times 2^shift saturated to 32 bits;
//   out[k] its upper half rounded (32767 when rounding overflows).
// AutoCorrLagsShiftI32(x, len, out, cnt, shift), and alike
//   AutoCorrLagsShiftedI16Core (SSSE3) / AutoCorrLagsShiftedI16Core2: for k =
//   1..cnt, out[k - 1] = the sum of x[i] x[i + k] over i < len - (k - 1),
//   shifted left by shift modulo 2^32 (0 for a shift of 32 or more).
// BackwardCorrelateStride5ToI16(h, m, t, out, count, s, scratch): out[k] =
//   low16((sum of t[5k + j] h[j] over j < m - 5k, + 2^(s-1)) >> s), k <
//   count; an h that is not 16-byte aligned is first copied to the scratch.
// EnergyI16(x, n, out): the energy of n samples; a negative total stores
//   2^31 - 1 and answers 12, else 0. DotProductI16(a, b, n, out): the dot
//   product of n samples.
// EnergyScaledI16ToI64(x, n, s, out): the exact energy of x[i] >> s (s > 0;
//   16 or more leaves the sign) or of x[i] (s <= 0), in 64 bits.
// DotProductStep2I16ToI64(a, b, n, out): the exact sum of a[2k] b[2k] for 2k
//   < n, in 64 bits.
// AutocorrNormalizedI16 (SSE2) / AutocorrelationNormalizedI16 (x, n, r, m,
//   exp): with E the energy in two lanes, 12 (nothing written) when a lane
//   passes 2^30 after a 16-sample block or E >= 2^30; else *exp = the shift
//   e that brings t = 2E + 1 to 31 bits, r[0] = t << e, r[k] = (2 sum x[j]
//   x[j + k]) << e wrapping, k < m; answers 0.
// DotProductSegmentsI16Rows20(vec, rows, out, count): out[r] = the dot
//   product of the 20-sample vec with row r (rows of 20) in two wrapping
//   sums, elements 4m, 4m+1 and 4m+2, 4m+3, added with saturation.
// BlockEnergiesI16Len60Core(blocks, out, count): out[i] = the energy of the
//   60 samples from 60 i.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/g723/lag_kernels.def"
#undef ENGINE_KERNEL

ENGINE_EXTERN_C_END
