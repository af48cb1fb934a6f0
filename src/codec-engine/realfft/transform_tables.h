// The tables of the transforms, built once per specification and only read
// afterwards: quarter-wave sine tables, recombination coefficients, twiddle
// factors and the bit-reversal tables. Every twiddle and coefficient is an
// entry of a sine table (or its half, or its negation) chosen by quadrant, so
// one angle has the same bits in every table. No builder checks anything.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// FftBuildSineTable(order, dst): the 2^order/4 + 1 values sin(2 pi i/2^order);
//   copied from the static table up to order 10, computed above (the C
//   runtime's sin below an eighth of the circle, cos of the complement above).
// FftBuildRecombineTable / FftBuildRecombineInvTable(order, sine, sineOrder,
//   dst): the coefficients of the real transform of order `order`: forward
//   (0.5 cos, 0.5 - 0.5 sin), inverse (cos, -sin). Generic: pairs for
//   k = 0 .. N/4 - 1; SIMD (N >= 16): groups of eight floats for
//   k = 4g+2, 4g+1, 4g+4, 4g+3, first then second coefficients, k = 1 .. N/4.
// FftBuildTwiddleTable(order, sine, sineOrder, dst): generic: the strided
//   table, N/4 + 1 triples W^i, W^2i, W^3i; SIMD: the per-stage table, layout
//   A (_Sse3 and up) or B (_Sse2, odd orders without a radix-2 stage); for
//   N <= 8 the SIMD builders write nothing and answer dst itself.
// FftBuildSwapTable(order, dst): the swap-pair list (generic bit reversal).
// FftBuildBitRevTable(order, dst): the quarter-order index table, entry k
//   twice k with its order - 2 low bits reversed, then a final 0.
// FftBuildTileTables(order, tileOrder, dst): the partner-tile offsets of the
//   large orders, then the swap-pair list of order 2 tileOrder.
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/realfft/transform_tables.def"
#undef ENGINE_KERNEL

ENGINE_EXTERN_C_END
