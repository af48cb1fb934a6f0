// The last radix-2 stages of a transform cut into equal blocks that are each
// already transformed (in the order a bit reversal of the whole input leaves
// them): pairs of neighbouring blocks join into blocks of twice the length
// until one spans the whole sequence. Interleaved values, in place, scalar
// code for every slot.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// FftCrossBlockForwardPass / FftCrossBlockInversePass(data, length, block,
//   table, groupWidth): length and block are powers of two (complex values),
//   table holds W_length^k = cos(2 pi k/length) - i sin(2 pi k/length),
//   k < length/4 (the inverse conjugates), groupWidth (floats, a multiple
//   of 4, at most 2 block) bounds the positions one sweep over all block pairs
//   touches. Nothing happens when length / block < 2. No scaling.
void FftCrossBlockForwardPass(float * data, int32_t length, int32_t block, const float * table,
                              int32_t groupWidth);
void FftCrossBlockInversePass(float * data, int32_t length, int32_t block, const float * table,
                              int32_t groupWidth);

ENGINE_EXTERN_C_END
