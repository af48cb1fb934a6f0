// The detector of the network's 2100 Hz disable tone with its phase
// reversals: a resonator at 2100 Hz whose output power, against the input
// power, classifies each sample as tone, weak or none; a run of 413 to
// 466 ms of tone ended by a dip counts as a reversal, and the second
// reversal detects the tone.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"
#include "codec-engine/echo/types.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// The record, at the caller's pointer moved up to a multiple of 16. The
// resonator's constants are found by the rate's index, so that the record
// holds no pointer and fits its 72 bytes with pointers of any width.
typedef struct DisableToneState
{
  int32_t coefficientSet;   // 0: 8000 Hz, 1: 16000 Hz
  float tonePower;          // smoothed power of the resonator's output
  float signalPower;        // smoothed power of the input
  float x1, x2;             // previous inputs
  float y1, y2;             // previous outputs
  float smoothing;
  int32_t runCount;         // tone samples since the last reversal or reset
  int32_t runMinimum;       // a reversal needs a run strictly between these
  int32_t runMaximum;
  int32_t gapCount;         // weak samples in a row
  int32_t gapLimit;
  int32_t reversalCount;
} DisableToneState;

// DetectDisableToneGetSize(rate, size): 72. EcNullPointer first, then
//   EcBadRateOrSize for a rate other than 8000 and 16000.
// DetectDisableToneInit(state, rate): the record with its constants and an
//   empty history. The same statuses.
// DetectDisableToneF32(values, count, detected, state): runs count samples
//   through the detector; *detected is 1 when a reversal during this call
//   brought the count above 1. EcNullPointer, then EcBadCount for a count
//   below 1; nothing is read or written on a failure.
// EcControllerGetSize, EcControllerInit: the canceller's names for
//   DetectDisableToneGetSize and DetectDisableToneInit, forwarded to them.
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#include "codec-engine/echo/disable_tone/disable_tone.def"
#undef ENGINE_FAMILY

// The record at the caller's pointer.
static inline DisableToneState * DisableToneRecord(void * state)
{
  return (DisableToneState *)(((uintptr_t)state + 15) & ~(uintptr_t)15);
}

ENGINE_EXTERN_C_END
