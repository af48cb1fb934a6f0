// The fixed-codebook search of the 8 kbit/s reduced-complexity mode and the
// small vector steps around it.
//
// G729CorrMatrix(h, rr): the 616-value correlation matrix of the impulse
//   response h[0..39]: entries 0..39 the energies E(5k + t) at 8t + k, then
//   nine 8 x 8 cross blocks (row track, column track) (0,1) (0,2) (0,3)
//   (0,4) (1,2) (1,3) (1,4) (2,3) (2,4). EngineNullPointer for a null h or rr.
// G729AcelpSearchFast(dn, rr, code, params): four unit pulses, one on each
//   of tracks 0, 1, 2 and one on track 3 or 4, maximising correlation^2 over
//   half energy by the depth-first pair search; folds the pulse signs into
//   the cross blocks of rr in place. code gets the 40-sample pulse vector,
//   params[0] the 13-bit positions word, params[1] the 4-bit sign word.
//   EngineNullPointer for any null pointer.
// G729PitchSharpen(gain, lag, x, n): x[i] += gain * x[i - lag] for i in
//   0..n-1. EngineNullPointer, then EngineBadLength for n <= 0.
// G729UpdateTarget(gain, y, x, out): out[i] = x[i] - gain * y[i], 40 values;
//   out may be x. EngineNullPointer.
//
// The kernels (no checks) are the steps of the search: Arrange (signs and
// |dn| in track order, entry 8t + k for position 5k + t), Signs/Prepare (sign
// folding of the 576 cross entries), Max (the two largest |dn| of tracks 2, 3
// and 4), TrackPair/TrackPairVec (the best pulse pair of 16) and
// Core/TrackSearch/TrackSearchAligned (the best two further pulses of 64
// against the running best).
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"

#include <stdint.h>

// Sizes of the matrix and its parts.
#define G729_CORR_MATRIX_SIZE 616
#define G729_CORR_CROSS_OFFSET 40

ENGINE_EXTERN_C_BEGIN
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/g729/codebook_search/codebook_search.def"
#undef ENGINE_KERNEL
#undef ENGINE_FAMILY
// Entry 40 earlier + later: the matrix entry of the cross correlation of two
// positions (earlier < later) on a stored track pair, -1 for other pairs.
extern const int16_t * const G729CorrMatrixEntries;
// Entry 160 r + 4 k + lane: the entry the chain of lag 5r + 1 + lane
// completes with the product of h[k], or G729_CORR_MATRIX_SIZE for none.
extern const int16_t * const G729CorrMatrixLaneEntries;
ENGINE_EXTERN_C_END
