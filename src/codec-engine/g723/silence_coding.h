// The G.723.1 encoder's silence coding: the voice activity detector and the
// comfort-noise encoder that turns noise frames into SID frames (4 bytes)
// or untransmitted frames (1 byte).
#pragma once

#include "codec-engine/g723/bitstream.h"
#include "codec-engine/g723/encoder_state.h"
#include "codec-engine/g723/shared_steps.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Bytes of the detector's record, and its start values; the last frame's
// open-loop lags enter as the newest two.
int32_t G723VadStateSize(void);
void G723VadInit(G723VadState * vad, const int16_t * pitchLags);

// 1 (voice) or 0 (noise) for the conditioned frame (240 samples), from its
// residual energy through the noise inverse filter against the adapted
// noise level, with a hangover; tone is the sine detector's answer.
int16_t G723Vad(G723EncoderState * state, const int16_t * frame, int16_t tone);

// The LPC filter of the averaged autocorrelations of the three previous
// frames.
void G723PastAverageFilter(const G723EncoderState * state, int16_t * lpc);

// The autocorrelation of a filter's ten coefficients (with the leading
// coefficient) normalised for the stationarity test, and its shift.
void G723FilterCorrelation(const int16_t * lpc, int16_t * correlation, int16_t * shift);

// 1 when the frame autocorrelation acf, whose filter leaves the residual
// energy, lies within the distance threshold of the reference filter's
// correlation.
int16_t G723FiltersSimilar(const int16_t * correlation, int16_t shift, const int16_t * acf, int16_t energy);

// A noise frame: the frame type (SID or untransmitted) and the SID codes in
// params, the comfort-noise excitation of 240 samples (the excitation
// history moves on) and the four quantised LPC sets.
void G723CngEncode(G723EncoderState * state, G723FrameParams * params, int16_t * excitation,
                   int16_t lpc[G723Subframes][G723LpcSetSize]);

#ifdef __cplusplus
}
#endif
