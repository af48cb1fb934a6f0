// The controller record and filter primitives of the canceller's mode 1:
// step factors normalised by the far-end energy, the FIR residual, and the
// comparison of the background and foreground filters. The record lives in
// caller memory of 72 bytes and is used at the next multiple of 16.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"
#include "codec-engine/echo/types.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

typedef struct EcMode1Controller
{
  float backgroundErrorPower;
  float foregroundErrorPower;
  float coefficientEnergy;
  float nearPower;
  float slowFactor;       // 50 ms
  float mediumFactor;     // 20 ms
  float fastFactor;       // 10 ms
  int32_t blockLength;
  int32_t taps;
  float unconvergedShare;
  float restoreShare;
  float energyFloor;      // taps * 1500000
  float floorStep;        // 1 / energyFloor
} EcMode1Controller;

// EcMode1ControllerGetSize(blockLength, taps, rate, size): 72.
// EcMode1ControllerInit(record, blockLength, taps, rate),
// EcMode1ControllerReset(record): the powers and the coefficient energy 0.
// EcMode1FirResidual(x, d, e, len, h, taps): e[i] = d[i] - sum x[i-j] h[j];
//   x has taps - 1 samples of history in front.
// EcMode1CheckEnergy(x, y, steps, record): steps[i] = 0.5 / the far-end
//   energy of the taps samples before x[i] (1 / floor at or below it); the
//   near-end power follows y.
// EcMode1UpdatePowers(eb, ef, hb, hf, indicator, record): the error powers;
//   the background copied to the foreground when it errs ten times less, the
//   foreground back when the background errs 1.3 times more; *indicator the
//   smoothed share of unconverged blocks.
// Statuses: EngineNullPointer, EcBadCount, EcBadRateOrSize.
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#include "codec-engine/echo/mode1/mode1_controller.def"
#undef ENGINE_FAMILY

ENGINE_EXTERN_C_END
