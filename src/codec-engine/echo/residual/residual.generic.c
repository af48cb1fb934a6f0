// The generic copies of the residual step and the input buffering.
#include "codec-engine/echo/residual/residual.h"

// Elements 0 and 2 of each group of four into one double sum, 1 and 3 into
// another, the rest one by one.
static float WindowSum(const float * x, int32_t n)
{
  double even = 0.0, odd = 0.0;
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    even = even + x[i] + x[i + 2];
    odd = odd + x[i + 1] + x[i + 3];
  }
  double sum = even + odd;
  for (; i < n; ++i)
    sum += x[i];
  return (float)sum;
}

#define EC_RESIDUAL_SUM WindowSum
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
