// The G.723.1 encoder's record with its voice activity detector, and the
// entry operations that size, attach and initialise it.
#pragma once

#include "codec-engine/g723/analysis_types.h"
#include "codec-engine/g723/coder_tables.h"
#include "codec-engine/g723/decoder.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum
{
  G723EncoderTag = 0xECD723,
  G723EncoderVad = 1,          // flag bit 0: voice activity detection and comfort noise
  G723EncoderHighPass = 2,     // flag bit 1: the input's high-pass filter
  G723InputHistory = 120,
  G723AcfHistory = 4
};

typedef struct G723VadState
{
  int32_t prevResidualEnergy;
  int32_t noiseLevel;
  int16_t hangover;
  int16_t voiceCount;
  int32_t adaptationCount;
  int16_t pitchLags[4];        // the older two, then the last frame's two
  int32_t spare[4];
} G723VadState;

typedef struct G723EncoderState
{
  G723CoderHead head;
  int16_t zeroSubframe[G723SubframeLength];
  int16_t unitImpulse[G723SubframeLength];
  int16_t weightedHistory[G723PitchMax];
  int16_t errorHistory[G723PitchMax + G723SubframeLength];
  int16_t excitation[G723PitchMax];
  int16_t inputHistory[G723InputHistory];
  int16_t weightingMemory[2 * G723LpcOrder];
  int16_t synthesisRing[G723LpcOrder];
  int16_t weightingRing[2][G723LpcOrder];
  int16_t pitchLags[2];
  int16_t prevLsp[G723LpcOrder];
  // Comfort noise.
  int16_t energyCount;
  int16_t lastSidGainIndex;
  int16_t sidLsp[G723LpcOrder];
  int16_t noiseSeed;
  int16_t noiseGain;
  int16_t sidFilter[G723LpcOrder];
  int16_t sidFilterShift;
  int16_t sidGain;
  int16_t sidFilterCorrelation[G723LpcOrder + 1];
  int32_t prevFrameType;
  int16_t acfHistory[G723AcfHistory][G723LpcOrder + 1];
  int16_t acfShifts[G723AcfHistory];
  int16_t frameEnergies[3];
  int16_t acelpBudget;
  int16_t noiseInverseFilter[G723LpcOrder + 1];
  uint16_t sineHistory;
  int32_t tamingErrors[5];
  G723RemoveDcState highPass;
  G723VadState * vad;
  int32_t adaptationCount;
  uint8_t * scratchStart;
  uint8_t * scratchCurrent;
  uint8_t * scratchEnd;
} G723EncoderState;

// Bytes of the main record with its detector record behind it.
int32_t G723GetEncoderStateSize(int32_t * size);
int32_t G723EncoderAttachScratch(G723EncoderState * state, void * scratch);
// Clears the record and its detector and writes their start values; an
// attached scratch area stays attached.
int32_t G723EncoderInit(G723EncoderState * state, int32_t flags);

#ifdef __cplusplus
}
#endif
