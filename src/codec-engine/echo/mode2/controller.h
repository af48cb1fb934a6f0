// The controller record of the subband canceller: per-bin detector state,
// averages and counters kept between blocks, laid out in caller memory.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"
#include "codec-engine/echo/types.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

typedef struct EcMode2Controller
{
  int64_t * nearPeak;
  int64_t * errorPeak;
  int32_t * hitCount;
  int32_t * hangover;
  int32_t * talkState;
  int32_t * ratioFactor;     // Q14
  int32_t * nearFactor;      // Q14
  int32_t * nearQuietAvg;
  int32_t * errorQuietAvg;
  int32_t * farPowerAvg;
  int32_t * nearPowerAvg;
  int32_t * farPowerLong;
  int32_t * stepDenominator;
  int64_t adaptiveErrorEnergy;
  int64_t savedLevel;
  int64_t levelAvg;
  int64_t storedErrorEnergy;
  int32_t defaultMantissa;
  int32_t defaultExponentBase;
  int32_t bins;
  int32_t hop;
  int32_t partitions;
  int32_t rate;
  int32_t smoothing;         // Q14
  int32_t lowActivityFrames;
  int32_t activeFrames;
  int32_t highActivityFrames;
  int32_t doubleTalk;
  int32_t doubleTalkSeen;
  int32_t talkBins;
  int32_t lowTalkBins;
  int32_t quietTime;
  int32_t saveTimer;
  int32_t savedOnEnergy;
} EcMode2Controller;

// EcMode2GetBlockLength(rate, length): 64 at 8000 and 16000 Hz.
//   EngineNullPointer first, then EcBadRateOrSize.
// EcMode2ControllerGetSize(bins, hop, partitions, rate, size),
// EcMode2ControllerInit(record, bins, hop, partitions, rate): EcBadCount for
//   counts below 1 (or bins * 100000 * partitions, hop * 1097728 beyond 32
//   bits), then EcBadRateOrSize, then EngineNullPointer.
// EcMode2ControllerReset(record): everything but the arrays' places and the
//   four shape fields back to the initial values.
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#include "codec-engine/echo/mode2/controller.def"
#undef ENGINE_FAMILY

ENGINE_EXTERN_C_END
