// The G.729 frame encoder: mode 1, the reduced-complexity coder, and mode 0,
// the full search, both at 8 kbit/s, with the voice activity detector and
// discontinuous transmission when the record's VAD flag is set.
//
// G729EncodeFrame(state, samples, out, mode, type): 80 samples to one frame
//   of G729FrameBytes(*type) bytes. G729NullPointer for a null state,
//   samples, out or type; G729BadSize for a size field below 1;
//   G729BadKindOrTag for a wrong tag or a mode outside 0..3, and for modes
//   2 and 3, whose standard tables this coder lacks (nothing written).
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
// g = <x,y>/(<y,y> + 0.01) in 0..1.2; coeff[0] = <y,y> + 0.01,
// coeff[1] = 0.01 - 2<x,y>.
float G729ComputePitchGain(const float * x, const float * y, float * coeff);
// coeff[2..4] = <z,z> + 0.01, -2(<x,z> + 0.01), 2(<y,z> + 0.01).
void G729GainCorrelations(const float * x, const float * y, const float * z, float * coeff);
// The gain search starts {first, second} for the optimal gains.
void G729GainPreselect(const float * best, float gcode0, int32_t * cand);
// Quantised gp and gc and the 7-bit index; the past energies are updated.
int32_t G729QuantizeGains(const float * code, const float * coeff, int32_t tame, float * pastEnergies, float * gp,
                          float * gc);

#ifdef __cplusplus
}
#endif
