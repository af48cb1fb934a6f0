// The generic copies of the residual step and the input buffering.
#include "codec-engine/echo/residual/residual.h"

#define EC_LEVEL_COPY(name) name##_Generic
#include "codec-engine/echo/residual/residual_body.inc"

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
