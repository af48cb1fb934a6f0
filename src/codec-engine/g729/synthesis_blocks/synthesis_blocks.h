// The all-pole synthesis filter 1/A(z) of the decoder and its post-filter,
// for speed: each block of four outputs in one step from the block's inputs
// and the p outputs before it.
//
// G729SynthesisBlocks(a, p, x, y, n, mem): the arguments, the checks, the
//   statuses and the results of G729SynthesisFilter (y[i] = x[i] - (a[1]
//   y[i-1] + ... + a[p] y[i-p]), y[-k] = mem[p - k], mem read in full before
//   any output is written and never changed, y may be x), up to the
//   rounding of the sums. The generic copy is the synthesis filter's. The
//   SIMD copies take orders 10 and 30 in blocks: output i + m of the block
//   at i is the sum of g[m - l] x[i + l] (g the impulse response of 1/A(z),
//   l <= m) and of S_m[k] y[i - k] for k = 1 .. p, where S_0[k] = -a[k] and
//   S_m[k] = -a[k + m] - (a[1] S_(m-1)[k] + ... + a[m] S_0[k]); every sum
//   is in single precision and only the four outputs just before the block
//   wait for it. The outputs after the last block, and every output of
//   another order, come from the synthesis filter's general loop.
#pragma once

#include "codec-engine/g729/synthesis/synthesis_filter.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#include "codec-engine/g729/synthesis_blocks/synthesis_blocks.def"
#undef ENGINE_FAMILY
ENGINE_EXTERN_C_END
