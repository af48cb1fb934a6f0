// The generic copies of the residual step and the input buffering.
#include "codec-engine/echo/residual/residual.h"

// Gives each routine of the shared body, included next, the _Generic suffix.
#define EC_LEVEL_COPY(name) name##_Generic
#include "codec-engine/echo/residual/residual_body.inc"

// Each wrapper below hands its arguments unchanged to a routine of the shared body.
int32_t EcResidualControllerStep_Generic(float * samples, int32_t request, EcCoreState * core)
{
  return ControllerStep(samples, request, core);
}

int32_t EcResidualBufferInput_Generic(const float * primaryIn, const float * secondaryIn, double * levelOut,
                                      float * offsetOut, int32_t * decisionOut, EcCoreState * core)
{
  return BufferInput(primaryIn, secondaryIn, levelOut, offsetOut, decisionOut, core);
}

int32_t EcNoiseWindowTest_Generic(EcCoreState * core, const float * window, int32_t zeroCrossLimit, int32_t n,
                                  int32_t activity)
{
  return NoiseWindowTest(core, window, zeroCrossLimit, n, activity);
}

int32_t EcResidualAnalysis_Generic(const float * samples, int32_t request, EcCoreState * core)
{
  // Analysis returns no status, so this copy always reports EngineOk.
  Analysis(samples, request, core);
  return EngineOk;
}

int32_t EcSpectralGainPerBin_Generic(const float * samples, EcCoreState * core)
{
  // The last argument selects the form: 0 here for the per-bin entry, 1 below for the banded one.
  SpectralGain(samples, core, 0);
  return EngineOk;
}

int32_t EcSpectralGainBanded_Generic(const float * samples, EcCoreState * core)
{
  SpectralGain(samples, core, 1);
  return EngineOk;
}

void EcNoiseTrackStep_Generic(EcCoreState * core, int32_t * decisionOut, double * levelOut)
{
  // There is no status; results come back through decisionOut, levelOut and core.
  NoiseTrackStep(core, decisionOut, levelOut);
}
