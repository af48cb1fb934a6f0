// The 11.8 kbit/s choice between the sent forward filter (order 10) and the
// backward filter (order 30) both sides compute from past speech, the
// stationarity value that biases it, the blending of a new backward filter,
// and the music detector that keeps discontinuous transmission from cutting
// music.
#pragma once

#include "codec-engine/g729/coder/coder_state.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum
{
  G729LpcForward = 0,
  G729LpcBackward = 1,
  G729BackwardOrder = 30
};

// The music detector's record (in the encoder's music sub-state).
typedef struct G729MusicDetector
{
  int32_t backwardCount;
  float backwardMean;
  int32_t framesWithoutBackward;
  float smoothedPitchGain;
  int32_t voicedCount;
  float voicedMean;
  int32_t framesWithoutVoiced;
  int32_t smallCoefficientCount;
  float smoothedReflection[10];
  float smoothedEnergy;
} G729MusicDetector;

// Energy of x[0..n-1] in dB, kept to its five leading bits: 0.005 below 16,
// 93.1814 above 2^31 - 1.
float G729EnergyDb(const float * x, int32_t n);
// filters[0..30] and [31..61] the two subframes' backward filters, the new
// one in the second: f drops by 0.1 (not below 0), the second becomes
// (1 - f) new + f previous, the first the mean of previous and second.
void G729BlendBackwardFilter(float * filters, const float * previous, float * factor);
// The stationarity value after a frame of the mode with the backward and
// forward prediction gains gp and gf.
void G729UpdateBackwardStat(int32_t mode, G729EncoderState * state, float gp, float gf);
// The decoder's count of backward frames: the mode's counter grows, both
// halve at a sum of 100; the flag is set while backward frames dominate.
void G729BackwardDominance(int32_t * flag, int32_t mode, int32_t * backwardCount, int32_t * forwardCount);
// Decides the LPC mode of an 11.8 kbit/s frame. speech[-30..79]; forward
// the two quantised order-10 filters (2 x 11); backward the two order-30
// slots (2 x 31, the new filter in the second), blended in place; newLsp
// the frame's unquantised LSP. Updates the counters, the dominance flag,
// the stationarity value and the blending factor.
void G729SelectLpcMode(G729EncoderState * state, const float * speech, const float * forward, float * backward,
                       int32_t * mode, const float * newLsp);
void G729MusicDetectorInit(G729MusicDetector * detector);
// After the VAD, with the VAD on, in modes 0, 2 and 3: updates the record
// from the frame's r0, reflection coefficients k[0..9] and the state's lag
// and pitch-gain histories; in mode 3 may turn *decision active (1) given
// the VAD's full-band energy.
void G729MusicDetect(const G729EncoderState * state, int32_t mode, float r0, const float * k, int32_t * decision,
                     float fullBandEnergy, G729MusicDetector * detector);

#ifdef __cplusplus
}
#endif
