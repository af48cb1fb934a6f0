// The frame decoder of the full kinds (0, 2, 3, 4): every frame type and
// rate, the 11.8 kbit/s backward LPC with its blending and its switching
// after erasures, the concealment of erased frames at every rate, and the
// full post-filter.
#pragma once

#include "codec-engine/g729/coder/coder_state.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// A frame of type -1..4 decoded and post-filtered into out[0..79], before
// the post-processing high-pass.
void G729DecodeFullFrame(G729DecoderState * state, const uint8_t * bytes, int32_t type, float * out);
// The code vector of a 6.4 kbit/s subframe: pulse 0 at the position table
// entry of the Gray-coded low 4 bits of positions, pulse 1 at that of the
// next 5 bits, each +1 when its sign bit (bit 0, bit 1) is set, else -1;
// coinciding pulses add up.
void G729LowRateCodeVector(int32_t positions, int32_t signs, float * code);
// The code vector of an 11.8 kbit/s subframe from its five codebook words:
// forward, two pulses on each track; backward, three on the first word's
// track and the next, two on the three after.
void G729HighRateCodeVector(const int32_t * words, int32_t backward, float * code);

#ifdef __cplusplus
}
#endif
