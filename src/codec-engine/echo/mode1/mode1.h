// Mode 1 of the echo canceller: a time-domain canceller on 8-sample blocks
// with a background filter that adapts every sample and a foreground filter
// that makes the output and takes the background's coefficients when they
// cancel clearly better.
#pragma once

#include "codec-engine/echo/canceller/shared_state.h"
#include "codec-engine/echo/upsample/upsample_filter.h"

#include <stdint.h>

enum
{
  EcMode1AttenuatorParam = 25,
  EcMode1Block = 8,
  EcMode1FlagAdapt = 1,
  EcMode1FlagResidual = 2,
  EcMode1FlagToneCheck = 4,
  EcMode1FlagOutputFilter = 16
};

struct EcMode1State
{
  uint8_t * scratchBase;
  uint8_t * scratchTop;
  uint8_t * scratchEnd;
  int32_t scratchSpare;
  void * controller;
  float * foreground;
  float * background;
  float * farHistory;      // oldest first
  float * tapSteps;        // the step last applied to each background tap
  EcSharedState * commonRecord;
  EcUpsampleFilterState * outputFilter;
  float carriedStep;
  int32_t taps;
  int32_t historyLength;
  uint32_t flags;
  int32_t writePos;
  int32_t blockLength;
  int32_t scratchSize;
  int32_t residualEnable;
  int16_t residualLevel;
};

int32_t EcMode1GetSize(int32_t rate, int32_t tailMs, int32_t * stateBytes, int32_t * sharedBytes,
                       int32_t * scratchBytes, int32_t ignored);
int32_t EcMode1Init(void * state, void * bank1, int32_t rate, int32_t tailMs, int32_t ignored);
int32_t EcMode1AttachScratch(void * state, void * scratch);
int32_t EcMode1Control(void * state, int32_t code);
int32_t EcMode1GetStatus(void * state, int32_t * residual, int32_t * tone, int32_t * adapt, int32_t * fixed,
                         int32_t * filter);
int32_t EcMode1Query(int32_t * out);
int32_t EcMode1ProcessFrame(void * state, const float * far, const float * near, float * out);
int32_t EcMode1SetResidualStageEnable(void * state, int32_t value);
int32_t EcMode1SetResidualStageLevel(void * state, int32_t value);
int32_t EcMode1SelectPreset(void * state, int32_t preset, int32_t kind);

// One block of 8 samples: far x, near y in, e out. 1 for a null block or too
// little scratch.
int32_t EcMode1FilterBlock(EcMode1State * s, const float * x, const float * y, float * e);

// The background filter's adaptation over count samples: x points at the
// block's first far-end sample with the taps older ones before it, y the
// near end, steps the step factors; adapts the taps coefficients of
// background and their per-tap steps from *carriedStep, writes the
// background errors and leaves the last step in *carriedStep.
void EcMode1AdaptBackground(const float * x, const float * y, const float * steps, int32_t count, float * background,
                            int32_t taps, float * carriedStep, float * tapSteps, float * errors);
