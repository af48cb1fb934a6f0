// The voice activity detector of the G.729 encoder: full-band and low-band
// energies, spectral distortion and zero-crossing rate against a running
// background, fourteen linear tests, then smoothing.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct G729VadState
{
  float meanLsf[10];
  float minimumBuffer[16];
  float meanEnergy;
  float backgroundEnergy;
  float backgroundLowEnergy;
  float backgroundZeroCrossings;
  float prevMinimum;
  float nextMinimum;
  float runningMinimum;
  float prevEnergy;
  int32_t forced;
  int32_t silenceCount;
  int32_t updateCount;
  int32_t extensionCount;
  int32_t smoothing;
  int32_t lowEnergyCount;
} G729VadState;

int32_t G729VadStateSize(void);
void G729VadInit(G729VadState * vad);
// 1 when any of the fourteen tests fires.
int32_t G729VadDecision(float dLowEnergy, float dEnergy, float distortion, float dZeroCrossings);
// The decision of a frame: k2 the second reflection coefficient, lsf the
// frame's LSF, r[0..12] lag-windowed autocorrelations, speech 81 samples
// from the frame start, frame the frame counter.
void G729Vad(G729VadState * vad, float k2, const float * lsf, const float * r, const float * speech, int32_t frame,
             int32_t prevDecision, int32_t prevPrevDecision, int32_t * decision, float * energy);

#ifdef __cplusplus
}
#endif
