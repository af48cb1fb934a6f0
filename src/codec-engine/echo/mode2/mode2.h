// Mode 2 of the echo canceller: a fixed-point subband canceller on 16-sample
// blocks (64-point filter bank, partitioned subband filters with an adaptive
// and a stored set, step-size control with double-talk detection, output
// stages), behind the routines a handle installs.
#pragma once

#include "codec-engine/echo/canceller/shared_state.h"
#include "codec-engine/echo/mode2/controller.h"
#include "codec-engine/echo/mode2/output_stages.h"
#include "codec-engine/echo/spectral_gain/spectral_gain.h"
#include "codec-engine/echo/upsample/upsample_filter.h"

#include <stdint.h>

enum
{
  EcMode2AttenuatorParam = 205,
  EcMode2FlagAdapt = 1,
  EcMode2FlagResidual = 2,
  EcMode2FlagToneCheck = 4,
  EcMode2FlagSubMode = 16,
  EcMode2FlagOutputFilter = 64
};

struct EcMode2State
{
  uint8_t * scratchBase;
  uint8_t * scratchCursor;
  uint8_t * scratchEnd;
  int32_t scratchSpare;
  EcMode2OutputStages stages;      // gate, residual gain, comfort noise, sample count
  uint8_t * farBank;
  uint8_t * nearBank;
  uint8_t * outputBank;
  int32_t ** farSpectra;           // the last P far-end spectra, the newest first
  int32_t ** adaptiveCoefs;
  int32_t ** storedCoefs;
  EcMode2Controller * controller;
  EcSharedState * commonRecord;
  EcUpsampleFilterState * outputFilter;
  EcSpectralGainState binGain;
  uint8_t * bankWork;
  int32_t partitions;
  int32_t bins;
  uint32_t flags;
  int32_t talkFlag;
  int32_t alternate;               // both sets are filtered every other block
  int16_t residualEnable;
  int16_t residualLevel;
  int32_t scratchSize;
  int64_t modelLevel;
  int64_t updateActivity;
  int64_t farBinPower[EcMode2Bins];
};

int32_t EcMode2GetSize(int32_t rate, int32_t tailMs, int32_t * stateBytes, int32_t * sharedBytes,
                       int32_t * scratchBytes, int32_t ignored);
int32_t EcMode2Init(void * state, void * bank1, int32_t rate, int32_t tailMs, int32_t ignored);
int32_t EcMode2AttachScratch(void * state, void * scratch);
int32_t EcMode2Control(void * state, int32_t code);
int32_t EcMode2GetStatus(void * state, int32_t * residual, int32_t * tone, int32_t * adapt, int32_t * fixed,
                         int32_t * filter);
int32_t EcMode2ProcessFrame(void * state, const float * far, const float * near, float * out);
int32_t EcMode2SetResidualStageEnable(void * state, int32_t value);
int32_t EcMode2SetResidualStageLevel(void * state, int32_t value);
int32_t EcMode2SelectPreset(void * state, int32_t preset, int32_t kind);

// One block of 16 samples: far x and near y in, e out; *lowTalk receives the
// low-band double-talk flag. 1 for a null block or too little scratch.
int32_t EcMode2CancelBlock(EcMode2State * s, const int16_t * x, const int16_t * y, int16_t * e, int32_t * lowTalk);
