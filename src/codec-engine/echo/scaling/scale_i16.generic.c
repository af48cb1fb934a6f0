// The generic copy of the scaled multiply: one sample per step.
#include "codec-engine/echo/scaling/scale_i16.h"

int32_t MulConstScaleInPlaceI16_Generic(int32_t constant, int16_t * values, int32_t count, int32_t shift)
{
  if (!values)
    return EcNullPointer;
  if (count < 1)
    return EcBadLength;
  if (shift < 0)
    return EcBadShift;
  for (int32_t i = 0; i < count; ++i)
    values[i] = MulConstScaleSample((int16_t)constant, values[i], shift);
  return EngineOk;
}
