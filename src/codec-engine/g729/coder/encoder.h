// The G.729 frame encoder: mode 0, the full search at 8 kbit/s, mode 1, the
// reduced-complexity coder at 8 kbit/s, mode 2 at 6.4 kbit/s and mode 3 at
// 11.8 kbit/s (forward or backward LPC chosen frame by frame), with the
// voice activity detector and discontinuous transmission when the record's
// VAD flag is set. The mode may change from frame to frame; every memory
// carries over.
//
// G729EncodeFrame(state, samples, out, mode, type): 80 samples to one frame
//   of G729FrameBytes(*type) bytes. G729NullPointer for a null state,
//   samples, out or type; G729BadSize for a size field below 1;
//   G729BadKindOrTag for a wrong tag or a mode outside 0..3, and for mode 3
//   on a kind-1 record, which has no backward analysis (nothing written).
#pragma once

#include "codec-engine/g729/coder/coder_state.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int32_t G729EncodeFrame(G729EncoderState * state, const int16_t * samples, uint8_t * out, int32_t mode,
                        int32_t * type);

// Steps of the encoder, named for their tests.
// r[0..order] of the 240-sample window of x; r[0] at least 1.0.
void G729WindowedAutocorr(const float * x, float * r, int32_t order, float * work);
// Closed-loop pitch of a subframe: the lag in tMin..tMax and fraction; the
// adaptive vector at them is left in exc[0..39].
void G729APitchSearch(const float * x, const float * h, float * exc, int32_t tMin, int32_t tMax, int32_t subframe,
                      int32_t * lag, int32_t * fraction);
// The lag index of a subframe of the full modes: subframe 0 the 8-bit
// absolute index (3 lag + fraction - 58 up to lag 85, then lag + 112);
// subframe 1 relative to the search range's tMin, 5 bits (3 (lag - tMin) +
// fraction + 2) or, with lowRate, 4 bits with thirds only for lags tMin + 3
// .. tMin + 6.
int32_t G729LagIndex(int32_t subframe, int32_t lag, int32_t fraction, int32_t tMin, int32_t lowRate);
// g = <x,y>/(<y,y> + 0.01) in 0..1.2; coeff[0] = <y,y> + 0.01,
// coeff[1] = 0.01 - 2<x,y>.
float G729ComputePitchGain(const float * x, const float * y, float * coeff);
// coeff[2..4] = <z,z> + 0.01, -2(<x,z> + 0.01), 2(<y,z> + 0.01).
void G729GainCorrelations(const float * x, const float * y, const float * z, float * coeff);
// The gain search starts {first, second} for the optimal gains best[0]
// (pitch) and best[1] (code) and the predicted code gain: 0..4 and 0..8 for
// the 8 kbit/s codebooks, 0..2 and 0..2 for the 6.4 kbit/s ones.
void G729GainPreselect(const float * best, float gcode0, int32_t * cand);
void G729GainPreselectLowRate(const float * best, float gcode0, int32_t * cand);
// Quantised gp and gc and the gain index, 7 bits (6 bits with lowRate, the
// 6.4 kbit/s codebooks); the past energies are updated.
int32_t G729QuantizeGains(const float * code, const float * coeff, int32_t tame, int32_t lowRate, float * pastEnergies,
                          float * gp, float * gc);

#ifdef __cplusplus
}
#endif
