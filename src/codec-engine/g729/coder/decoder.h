// The G.729 frame decoder of kind 1: 8 kbit/s speech frames, SID and
// untransmitted frames as comfort noise, erased frames concealed, then the
// reduced-complexity post-filter, the post-processing high-pass, rounding
// and clipping.
//
// G729DecodeFrame(state, bytes, type, out): G729NullPointer for a null
//   state, bytes or out; G729BadSize for a size field below 1;
//   G729BadKindOrTag for a wrong tag, and on a kind-1 record for frame types
//   2 and 4 (nothing written). Types outside -1..4 decode as erased frames.
#pragma once

#include "codec-engine/g729/coder/coder_state.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int32_t G729DecodeFrame(G729DecoderState * state, const uint8_t * bytes, int32_t type, int16_t * out);
// The post-filter of one frame: speech[-10..79] (the tail of the last frame
// first), the quantised filters of both subframes, their integer lags and
// the effective frame type; the filtered frame replaces speech[0..79].
void G729APostfilter(G729DecoderState * state, float * speech, const float * aq, const int32_t * lags, int32_t type);

#ifdef __cplusplus
}
#endif
