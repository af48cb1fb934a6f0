// The fixed-codebook searches of the 11.8 kbit/s mode: signed unit pulses on
// five interleaved tracks of eight positions (position 5k + t is index k of
// track t) in each 40-sample subframe.
//
// G729AcelpSearchHighRate(flag, dn, cn, h, code, y, indexes): flag 0 places
//   10 pulses, two per track (five 7-bit words: 16 high index + 8 low sign +
//   low index, the high pulse's sign implied by the order of the indexes);
//   any other flag 12 pulses, three on tracks s and s + 1, two on the others
//   (words: 1024 s + the 10-bit three-pulse word of track s, the three-pulse
//   word of track s + 1, the 7-bit words of tracks s + 2 ... s + 4). dn is
//   the target's correlation with h and is left as sign * dn; cn is the
//   long-term-prediction residual, blended with dn to fix the pulse signs;
//   h[0] must be non-zero. Writes the code vector, y = code filtered
//   through h, and the five words. EngineNullPointer for any null pointer
//   (nothing written).
// G729AcelpSearchHighRateFlag0 / Flag1: the two searches, unchecked.
// G729AcelpSearchHighRateStep(h, v, pair, sign, half, corrA, corrB): for the
//   tracks a = pair[0], b = pair[1] and i = 0 ... 7: corrA[i] = half[8a + i]
//   + sign[x] * (the correlation of v with h delayed to x = 5i + a);
//   likewise corrB for track b.
//
// The set-up, once per subframe:
// G729AcelpSearchHighRateSetup(h, sign, invSign, hCopy, hNeg, diag,
//   blocks): hCopy = h, hNeg = -h (40 each); then CorrMatrix of hCopy and
//   Signs. sign and invSign hold +-1 per position (position order).
// G729AcelpSearchHighRateCorrMatrix(x, diag, blocks): diag[8t + j] = half
//   the energy of x from position 5j + t; blocks: five 8 x 8 blocks, block
//   b row i position 5i + b, column j position 5j + (b + 1) mod 5, the
//   correlation of x at the two positions.
// G729AcelpSearchHighRateSigns(blocks, sign, invSign): each element times
//   the signs of its two positions.
// G729AcelpSearchHighRateEnd and G729AcelpSearchHighRateCorr are other names
//   of Setup and CorrMatrix.
// No checks below the entry. The generic copies sum in double precision and
// normalise by a full square root, the others sum in single precision and
// normalise by the refined reciprocal-square-root estimate.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"

#include <stdint.h>

enum
{
  G729HighRateBlocksSize = 320
};

ENGINE_EXTERN_C_BEGIN
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/g729/high_rate_search/high_rate_search.def"
#undef ENGINE_KERNEL
#undef ENGINE_FAMILY
// The blocks are read off the running sums of their 16 lags: chain table
// entry 16 n + c holds the sum of lag 5c + 1 (c below 8) or 5(c - 8) + 4
// after its product for n, and block element e takes entry source[e].
#define G729_HIGH_RATE_CHAIN_TABLE_SIZE (40 * 16)
extern const int16_t * const G729HighRateBlockSources;
ENGINE_EXTERN_C_END
