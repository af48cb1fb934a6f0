// The generic copies of the disable-tone detector.
#include "codec-engine/echo/disable_tone/disable_tone_body.inc"

// The size is 72 bytes at either rate. The rate is still checked, so an invalid rate fails here
// with the same status as at init.
int32_t DetectDisableToneGetSize_Generic(int32_t rate, int32_t * size)
{
  if (!size)
    return EcNullPointer;
  if (rate != 8000 && rate != 16000)
    return EcBadRateOrSize;
  *size = 72;
  return EngineOk;
}

int32_t DetectDisableToneInit_Generic(void * state, int32_t rate)
{
  return ToneInit(state, rate);
}

int32_t DetectDisableToneF32_Generic(const float * values, int32_t count, int32_t * detected, void * state)
{
  return ToneDetect(values, count, detected, state);
}

// The controller names only forward, so a controller record is a disable-tone detector record.
int32_t EcControllerGetSize_Generic(int32_t rate, int32_t * size)
{
  return DetectDisableToneGetSize_Generic(rate, size);
}

int32_t EcControllerInit_Generic(void * state, int32_t rate)
{
  return DetectDisableToneInit_Generic(state, rate);
}
