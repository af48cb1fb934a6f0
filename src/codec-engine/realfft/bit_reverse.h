// Bit reversal of m = 2^h interleaved complex values: position p receives the
// value of position rev_h(p). The tables are the permTable of the same copy
// (transform_tables.h): the swap-pair list for the generic copies, the
// quarter-order index table for the SIMD ones. Nothing is checked.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// FftBitReverseInPlace(data, m, table): in place (generic: m < 4 untouched;
//   SIMD: m >= 8).
// FftBitReverseCopy(src, dst, m, table): into dst, which must not overlap src.
// FftBitReverseTile(tile, m, swapList): in place by the swap-pair list of
//   order log2 m (the large orders' 64 x 64 tiles, m = 4096).
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/realfft/bit_reverse.def"
#undef ENGINE_KERNEL

ENGINE_EXTERN_C_END
