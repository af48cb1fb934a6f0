// The complex transforms of the orders above a slot's block order, as a
// decimation in time over levels: the whole array bit-reversed (by 64 x 64
// tiles from the slot's tile threshold on), rows of 2^(order - s) values
// transformed in place or as a level of their own, and the remaining s stages
// run down the columns: tile by tile with the radix passes in the SIMD
// copies, four columns at a time as 2^s-point transforms in the generic one.
// The tables come from FftLargeInit of the same slot.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/realfft/real_spec.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// FftCplxForwardLarge / FftCplxInverseLarge(spec, src, dst, order, work):
//   X[k] = sum x[j] e^(-/+ 2 pi i jk/N) of N = 2^order interleaved values into
//   dst (src itself or a distinct array, left unchanged), in natural order,
//   each value times the factor once when the direction's scaling is on.
//   order is the large order the set-up record was made for; work is
//   32-byte aligned and workSize bytes of the record. Nothing is checked.
// FftCplxForwardLargeStep / FftCplxInverseLargeStep(spec, data, order, level,
//   work): one level below the first (SIMD: level >= 1, left in the split
//   layout; generic: level >= 0) on bit-reversed data in place.
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/fft/large_fft.def"
#undef ENGINE_KERNEL

ENGINE_EXTERN_C_END
