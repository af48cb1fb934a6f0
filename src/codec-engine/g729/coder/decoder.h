// The G.729 frame decoder: speech frames at 6.4, 8 and 11.8 kbit/s, SID and
// untransmitted frames as comfort noise, erased frames concealed, then the
// post-filter of the record's kind (the reduced-complexity one for kind 1,
// the full one for kinds 0, 2, 3 and 4), the post-processing high-pass,
// rounding and clipping.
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
// The post-filter of one kind-1 frame: speech[-10..79] (the tail of the
// last frame first), the quantised filters of both subframes, their integer
// lags and the effective frame type; the filtered frame replaces
// speech[0..79].
void G729APostfilter(G729DecoderState * state, float * speech, const float * aq, const int32_t * lags, int32_t type);
// Comfort noise of an SID (type 1) or untransmitted (type 0) frame from the
// last SID parameters: the excitation, the order-10 filters of both
// subframes (stride floats apart) and the 80 samples of speech; lags[0..1]
// take the stored lag.
void G729DecodeComfortNoise(G729DecoderState * state, int32_t type, float * filters, int32_t stride, float * speech,
                            int32_t * lags);
// One subframe of excitation through the synthesis filter a[0..order] into
// speech; the synthesis memory keeps the newest 30 samples.
void G729SynthesizeSubframe(G729DecoderState * state, const float * a, int32_t order, const float * excitation,
                            float * speech);

#ifdef __cplusplus
}
#endif
