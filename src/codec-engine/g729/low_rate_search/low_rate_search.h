// The fixed-codebook search of the 6.4 kbit/s mode: two signed unit pulses
// per 40-sample subframe, pulse 0 on tracks 1 and 3 (16 positions), pulse 1
// on tracks 0, 2, 4 and 1 (32 positions).
//
// G729CorrMatrixLowRate(h, rr): the 552-value matrix of the impulse response
//   h[0..39]: entries 0..39 the energies E(5k + t) at 8t + k, then eight
//   8 x 8 cross blocks (row track, column track) (0,1) (1,1) (0,3) (3,4)
//   (1,2) (1,3) (1,4) (2,3), entry [i][j] = C(5i + A, 5j + B).
//   EngineNullPointer for a null h or rr (nothing written).
// G729AcelpSearchLowRate(dn, rr, h, code, y, indexes): the pair maximising
//   (d.c)^2 / (c Phi c) over all 512, signs fixed by dn. Consumes dn (left
//   as |dn|) and the cross blocks of rr (signs folded in); writes the code
//   vector, y = code filtered through h, indexes[0] the Gray-coded 9-bit
//   positions word and indexes[1] the 2-bit sign word. EngineNullPointer for
//   any null pointer (nothing written).
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"

#include <stdint.h>

#define G729_LOW_RATE_MATRIX_SIZE 552

ENGINE_EXTERN_C_BEGIN
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/g729/low_rate_search/low_rate_search.def"
#undef ENGINE_KERNEL
#undef ENGINE_FAMILY
// The positions of the table indexes of pulse 0 (16) and pulse 1 (32).
extern const int8_t G729LowRatePulse0Positions[16];
extern const int8_t G729LowRatePulse1Positions[32];
// The track pairs (row track, column track) of the eight cross blocks.
extern const int8_t G729LowRateBlocks[8][2];
// The matrix is read off the running sums of every lag d = 0..39 (lag 0 the
// energies): chain table entry 40 K + d holds lag d's sum after its product
// for k = K, and matrix entry e takes chain table entry source[e].
#define G729_LOW_RATE_CHAIN_TABLE_SIZE (40 * 40)
extern const int16_t * const G729LowRateMatrixSources;
ENGINE_EXTERN_C_END
