// The records of the engine's G.729 coder: codec kinds, encoder modes, frame
// types, the encoder and decoder records with their sub-states, and the
// scratch bank every frame call works in.
//
// Kind 1 is the reduced-complexity coder (encoder mode 1, the matching
// decoder and post-filter); kinds 0, 2, 3 and 4 build the full records,
// whose decoder reads every frame type and rate, with the backward LPC and
// the full post-filter.
// A state goes through: size query, caller memory, G729AttachScratch, the
// kind's Init, then frame calls (G729EncoderSetVad between frames).
#pragma once

#include "codec-engine/g729/biquad/biquad.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum G729CoderStatus
{
  G729NullPointer = -3,
  G729BadSize = -4,
  G729BadKindOrTag = -5,
  G729ScratchBytes = 14376,
  G729EncoderTag = 0xECD729,
  G729DecoderTag = 0xDEC729,
  G729VadStateBytes = 1256,
  G729DtxStateBytes = 340,
  G729MusicStateBytes = 340,
  G729PhaseDispersionStateBytes = 36,
  G729PostfilterStateBytes = 1140
};

enum
{
  G729FrameErased = -1,
  G729FrameUntransmitted = 0,
  G729FrameSid = 1,
  G729FrameLowRate = 2,
  G729FrameSpeech = 3,
  G729FrameHighRate = 4
};

// The scratch bank of a record: start, cursor, end.
typedef struct G729Scratch
{
  uint8_t * start;
  uint8_t * cursor;
  uint8_t * end;
} G729Scratch;

typedef struct G729EncoderState
{
  int32_t size;
  int32_t tag;
  int32_t vad;
  int32_t kind;
  G729Scratch scratch;
  float speech[240];
  float sharp;
  float weightedSpeech[143 + 80];
  float excitation[154 + 80];
  float errorMemory[30];
  float weightedSynthesisMemory[30];
  float prevLsp[10];
  float prevQuantizedLsp[10];
  float tamingErrors[4];
  G729Biquad * preprocess;
  float pastEnergies[4];
  float lsfMemory[40];
  float prevLpc[11];
  float prevReflection[2];
  int16_t frameCount;
  int32_t prevDecisions[2];
  int16_t noiseSeed;
  void * vadState;
  void * dtxState;
  void * musicState;
  float zeroMemoryA[10];
  float synthesisMemory[30];
  float residualMemory[30 + 40];
  float impulseInput[31];
  float zeroMemoryB[40];
  float prevInterpolationFilter[31];
  float backwardHistory[145];
  int32_t prevLpcMode;
  float prevAcceptedBackward[31];
  int32_t backwardDominant;
  float blendFactor;
  int16_t stationarity;
  int16_t backwardFrames;
  int16_t backwardAccumulator;
  float prevBackwardRecursion[31];
  float backwardReflection[2];
  int32_t lagHistory[5];
  float pitchGainHistory[5];
  int32_t backwardForwardCounts[2];
  int32_t flatSpectrum;
  float larMemory[2];
  int32_t codebookBudget;
  void * hybridWindow;
} G729EncoderState;

typedef struct G729DecoderState
{
  int32_t size;
  int32_t tag;
  int32_t kind;
  int32_t alignScratch;   // keeps the bank where the encoder record has it, so one attach serves both
  G729Scratch scratch;
  float excitation[154 + 80];
  float sharp;
  int32_t prevLag;
  float prevCodeGain;
  float prevPitchGain;
  float prevLsp[10];
  G729Biquad * postprocess;
  float pastEnergies[4];
  float lsfMemory[40];
  int32_t prevMaSwitch;
  float lastGoodLsf[10];
  int16_t erasureSeed;
  int32_t prevFrameType;
  int32_t lastSid[4];
  int16_t noiseSeed;
  float prevFrameEnergy;
  float noiseGain;
  float sidLsp[10];
  float sidGain;
  float synthesisMemory[30];
  void * phaseDispersion;
  // Kind 1.
  float synthesisTail[10];
  float gainMemory;
  float residualHistory[143 + 40];
  float * residualCurrent;
  float postSynthesisMemory[10];
  float tiltMemory;
  // Other kinds.
  float backwardHistory[145];
  int32_t prevFraction;
  float switchingTarget[31];
  float prevAcceptedBackward[31];
  int32_t prevFlags[3];
  float switchingFactor;
  float blendFactor;
  float prevBlendFilter[31];
  int32_t pitchTracking[4];
  float prevBackwardRecursion[31];
  float backwardReflection[2];
  float prevHighRateGains[2];
  float erasureAttenuation;
  int32_t erasureCounts[2];
  int32_t voicing;
  float postfilterFactors[3];
  int32_t backwardForwardCounts[2];
  void * postfilter;
  void * hybridWindow;
} G729DecoderState;

int32_t G729GetEncoderStateSize(int32_t kind, int32_t * size);
int32_t G729GetDecoderStateSize(int32_t kind, int32_t * size);
// The sizes those queries add up, for a valid kind: the fixed part and the
// sub-states behind it. The decoder's post-filter record (1140 bytes) is
// counted for every kind but 1; the phase-dispersion record takes 36.
int32_t G729EncoderStateSize(void);
int32_t G729DecoderStateSize(int32_t kind);
int32_t G729PostfilterStateSize(void);
int32_t G729PhaseDispersionStateSize(void);
int32_t G729GetScratchSize(int32_t * size);
// state is either record (the scratch bank sits at the same place in both).
int32_t G729AttachScratch(void * state, void * scratch);
int32_t G729EncoderInit(G729EncoderState * state, int32_t kind, int32_t vad);
int32_t G729DecoderInit(G729DecoderState * state, int32_t kind);
int32_t G729EncoderSetVad(G729EncoderState * state, int32_t flag);

// The coder's start vectors.
extern const float G729StartLsp[10];
extern const float G729ResetLsf[10];

// One second-order section over n samples in place.
void G729BiquadRun(G729Biquad * filter, float * x, int32_t n);

#ifdef __cplusplus
}
#endif
