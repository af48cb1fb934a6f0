// The output stages of the subband canceller: spectral weights of the upper
// bins, the start-up gate, the residual gain and the comfort noise. Their
// fields live in the mode's state.
#pragma once

#include <stdint.h>

enum
{
  EcMode2Bins = 33,
  EcMode2Block = 16
};

typedef struct EcMode2OutputStages
{
  int16_t farDelay[64];
  int16_t nearDelay[64];
  int64_t farEnergy;
  int64_t nearEnergy;
  int64_t outputEnergy;
  int32_t gateOpen;
  int32_t gateDone;
  int32_t gateStart;
  int32_t sampleCount;       // advanced by the block step after the gate
  int16_t nearRing[48];
  int32_t nearRingPos;
  int32_t delayedNearPeak;
  int32_t outputPeak;
  int32_t residualGain;      // Q14
  int32_t lowBandTalk;
  uint32_t noiseSeed;
  int32_t noiseFilter[6];    // 4x[t], 4x[t-1], 4x[t-2], unused, 4y[t-1], 4y[t-2]
  int32_t * const * adaptiveCoefs;
  int32_t * const * storedCoefs;
  int32_t storedValid;
  int32_t partitions;
} EcMode2OutputStages;

// The initial values: everything clear, gain 1.0, seed 12345.
void EcMode2OutputStagesReset(EcMode2OutputStages * s);

// Bins 8 .. 32 of the error spectrum weighted (Q15), bins below left.
void EcMode2ShapeSpectrum(EcMode2OutputStages * s, int32_t * spectrum);

// Mutes the first 1200 samples and then until the canceller has converged
// (full level, the adaptive coefficients kept as the stored set) or near-end
// speech is heard (a fade over 16384 samples). x far, y near, e output.
void EcMode2StartupGate(EcMode2OutputStages * s, const int16_t * x, const int16_t * y, int16_t * e);

// Attenuates the output down to 0.2 while it stays 24 dB below the near end
// of 48 samples before, and lets it recover otherwise.
void EcMode2ResidualGain(EcMode2OutputStages * s, int16_t * e, const int16_t * y);

// Adds band-passed noise between -10 and 10 when the selector is 2.
void EcMode2AddComfortNoise(EcMode2OutputStages * s, int32_t selector, int16_t * e);

// The noise band-pass over count samples in place; a result beyond 16 bits
// clears the state and gives 0.
void EcMode2NoiseFilter(int32_t * state, const int32_t * coefficients, int16_t * samples, int32_t count);
