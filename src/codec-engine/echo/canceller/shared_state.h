// The record that every mode of the canceller keeps beside its own state in
// bank 1: the residual stage's cores, histories and attenuators, the
// disable-tone hold, and the scratch descriptor the mode refreshes before
// every frame. A head of 1328 bytes (32-bit pointers) is followed by areas
// carved at multiples of 16.
#pragma once

#include "codec-engine/echo/core_state/core_state.h"
#include "codec-engine/realfft/real_spec.h"

#include <stddef.h>
#include <stdint.h>

// The disable-tone bypass hold.
struct EcToneHold
{
  void * farDetector;
  void * nearDetector;
  double quietEnergy;   // a block with less energy is quiet: 582 squared
  float nearHeld;       // 1.0 while a hold started by that direction lasts
  float farHeld;
  float holdLimitMs;    // quiet time that ends a hold: 250
  float quietMs;        // whole milliseconds of quiet counted in the hold
};

// One attenuator of the residual stage: powers are mean squares of 16-bit
// samples, ratios in tenths.
struct EcAttenuatorState
{
  int32_t nearSlow;
  int32_t errorSlow;
  int32_t farFast;
  int32_t nearFast;
  int32_t hangover;
  int32_t converged;
  int32_t spareRatio;
  int32_t farRatio;
  int32_t talkRatio;
  int32_t noiseRatio;
  int32_t farDominance;
  int32_t erleRatio;
  int32_t convergeCountdown;
  float erleSmoothed;
};

enum
{
  EcAttenuatorCount = 5,
  EcHistorySamples = 112,
  EcSharedHeadBytes = 1328
};

struct EcSharedState
{
  uint8_t * scratchBase;
  uint8_t * scratchCursor;
  uint8_t * scratchEnd;
  int32_t reserved;
  EcToneHold toneHold;
  EcAttenuatorState attenuators[EcAttenuatorCount];
  void * biquadStates[2];
  FftRealSpec * fftSpecs[4];   // orders 10, 6, 7 and 8
  float * farHistory;
  float * nearHistory;
  float * spareBuffer;
  float * blockBuffer;
  EcCoreState * residualCores[2];   // the residual step's, the buffering's
  float residualActivity;
  int32_t historyLength;
  int32_t nearHistoryFill;
  int32_t farHistoryFill;
  int32_t attenuatorCount;
  int32_t noiseSeed;
  int32_t subMode;
  int32_t preset;
  double noiseEstimate;
  int16_t sampleRate;
  int16_t startupSamples;
  // Set at initialisation and read by no stage.
  int16_t bufferSizeLow;
  int16_t zero16;
  double binValues[65];
  double levels[4];
  float bandValues[12 + 12 + 6 + 6 + 6 + 24];
  float gainStart;
  float gainEnd;
  double gainRoot;
  int32_t spareLength;
  int32_t windowLength;
  int32_t rateUnit;         // (rate x 32) >> 10
  int32_t shortCount;       // 3200 / rateUnit
  int32_t longCount;        // 105600 / rateUnit
  int32_t blocksPerSecond;  // rate / blockLength
  int32_t zeros[12];
};

// The head's size: 1328 bytes with 32-bit pointers, the structure rounded up
// to 16 where pointers are wider.
constexpr int32_t EcSharedHeadSize()
{
  return sizeof(EcSharedState) <= size_t(EcSharedHeadBytes)
           ? int32_t(EcSharedHeadBytes)
           : int32_t((sizeof(EcSharedState) + 15) / 16 * 16);
}

// The bytes of the shared record and of the scratch bank the stages need
// for a block length; always 0 (the rate is 8000 or 16000).
int32_t EcComputeWorkSizes(int32_t blockLength, int32_t * stateSize, int32_t rate,
                           int32_t * scratchSize);

// Lays the record out in at least stateSize bytes and initialises it;
// answers the status of the last transform specification it builds.
int32_t EcCommonInit(EcSharedState * shared, int32_t rate, int32_t blockLength,
                     int32_t attenuatorParam);

// Clears an attenuator's powers, hangover and convergence and sets its
// ratios; answers the record.
EcAttenuatorState * EcAttenuatorReset(EcAttenuatorState * att, int32_t spare, int32_t farRatio,
                                      int32_t talkRatio, int32_t noiseRatio,
                                      int32_t farDominance, int32_t erleRatio);

// Loads preset 0 .. 4 into both residual cores, resets the attenuators and
// sets the cores' kind from kind 0, 1, 2 (+1, 0, -1). -1 for a preset out of
// range (nothing changed) or a kind out of range (the preset applied);
// otherwise the status of the last kind setting.
int32_t EcSelectPreset(EcSharedState * shared, int32_t preset, int32_t kind,
                       int32_t attenuatorParam);

// Stores sub-mode 1, 2 or 3 and answers 0; any other value answers 1.
int32_t EcSetSubMode(EcSharedState * shared, int32_t value);

// The disable-tone bypass: 1 while the canceller is to pass this block
// through. Both detectors run on every block; a detection starts the hold,
// 250 ms of quiet in both directions end it.
int32_t EcCheckDisableTone(const float * far, const float * near, int32_t rate, int32_t len,
                           EcToneHold * hold);
