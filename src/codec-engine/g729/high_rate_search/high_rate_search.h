// The set-up of the 11.8 kbit/s codebook search, once per subframe: the
// impulse response copied and negated, the half energies of the 40
// positions and the correlations between positions of neighbouring tracks,
// the pulse signs folded in.
//
// G729AcelpSearchHighRateSetup(h, sign, invSign, hCopy, hNeg, diag,
//   blocks): hCopy = h, hNeg = -h (40 each); then CorrMatrix of hCopy and
//   Signs. sign and invSign hold +-1 per position (position order).
// G729AcelpSearchHighRateCorrMatrix(x, diag, blocks): diag[8t + j] = half
//   the energy of x from position 5j + t; blocks: five 8 x 8 blocks, block
//   b row i position 5i + b, column j position 5j + (b + 1) mod 5, the
//   correlation of x at the two positions.
// G729AcelpSearchHighRateSigns(blocks, sign, invSign): each element times
//   the signs of its two positions.
// No checks. The generic copies sum in double precision, the others in
// single precision.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

enum
{
  G729HighRateBlocksSize = 320
};

ENGINE_EXTERN_C_BEGIN
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/g729/high_rate_search/high_rate_search.def"
#undef ENGINE_KERNEL
ENGINE_EXTERN_C_END
