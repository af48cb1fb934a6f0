// The active frame of the full modes, one analysis with a codebook per
// rate: mode 0 (8 kbit/s, the full search), mode 2 (6.4 kbit/s, two pulses,
// a 4-bit second lag and the small gain codebooks) and mode 3 (11.8 kbit/s,
// ten or twelve pulses, forward or backward LPC). All use the adaptive
// perceptual weighting and the closed-loop pitch by normalised correlation.
#pragma once

#include "codec-engine/g729/coder/coder_state.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// From the frame's LPC filter a, reflection coefficients k and new LSP:
// writes the fields of the mode's frame (mode 3: the mode bits first, 0
// forward or 3 backward, then the fields of that layout) and updates the
// record (the histories are moved by the caller). work holds at least
// G729FullFrameWorkFloats floats, 32-byte aligned.
enum
{
  G729FullFrameWorkFloats = 8 * 40 + 616
};
void G729EncodeSpeechFull(G729EncoderState * state, int32_t mode, const float * a, const float * k,
                          const float * lspNew, int32_t * fields, float * work);
// An inactive frame of the full modes: the unquantised filters and
// weighting factors of the frame, then G729EncodeInactiveFrame; params[0]
// the frame type (SID or untransmitted), then the SID fields.
void G729EncodeSilenceFull(G729EncoderState * state, const float * a, const float * k, const float * lspNew,
                           int32_t * params);
// The comfort-noise frame of the full modes: the DTX's parameters and
// excitation, then the weighted speech and the filter memories as the
// speech frames keep them.
void G729EncodeInactiveFrame(G729EncoderState * state, int32_t * params, float * excitation, const float * filters,
                             float * weightedSpeech, const float * gammas, const float * speech);
// The music detector's lag history takes an open-loop lag (halved or
// thirded when that lies within 2 of the mean of the last four).
void G729PushOpenLoopLag(G729EncoderState * state, int32_t lag);

#ifdef __cplusplus
}
#endif
