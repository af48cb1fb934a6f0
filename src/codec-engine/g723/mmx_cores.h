// Weighting and noise cores of the SSE2 to AVX modules that nothing calls,
// kept so that those modules are complete; the SSE2 module names them
// WeightedSumRoundI16Core, WeightedSumShiftI16Core, MulConstShiftRoundI16Core
// and GaussianNoiseI16Core, the SSE4.1 and AVX modules
// AddWeightedRoundShiftI16Core, AddWeightedShiftI16Core,
// MulConstRoundShiftI16Core and RandomSum12I16Core (the same arguments as
// the four below; the last for counts that are multiples of four). Weights are the low 16
// bits of their arguments; products are exact, sums wrap modulo 2^32,
// shifts are arithmetic (a count above 31 acts as 31) and results saturate
// to 16 bits. They check nothing.
//
// AddWeightedI16CoreMmx: dst[i] = sat16((wx x[i] + wy y[i] + r) >> shift).
// AddWeightedTruncI16CoreMmx: dst[i] = sat16((wx x[i] >> shift) + (wy y[i]
//   >> shift)).
// MulConstShiftRoundI16CoreMmx: dst[i] = sat16((c x[i] + r) >> shift).
// GaussNoiseI16CoreMmx(seed, dst, mulTable, addTable, len): Gaussian-like
//   noise in blocks of four from a 16-bit generator whose jump-ahead
//   multipliers and increments are the tables (12 rows of 4). Per block, v[j]
//   = row 11 applied to the seed; the lanes b = (s, v0, v1, v2) each sum v[j]
//   and rows 0..10 applied to b[j] (every term 16 bits, sign-extended);
//   output j = sat16(sum >> 7), and the seed becomes v[3]. Exactly len values
//   are written (none for len <= 0); the seed still moves on by whole blocks.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/g723/mmx_cores.def"
#undef ENGINE_KERNEL

ENGINE_EXTERN_C_END
