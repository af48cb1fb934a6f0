// The slot-0 "10II" state: header, taps and delay line, no lane tables.
#include "codec-engine/filter/iir/iir_cores.h"

#include "codec-engine/primitives/memory.h"

int32_t IirGetStateSizeCore_Generic(int32_t order, int32_t * size, uint32_t tag)
{
  (void)tag;
  return IirStateBytes(order, 0, size);
}

int32_t IirInitCore_Generic(IirState ** state, const float * taps, int32_t order, const float * delayLine,
                            uint8_t * buffer, uint32_t tag)
{
  IirState * s = (IirState *)(((uintptr_t)buffer + 31) & ~(uintptr_t)31);
  *state = s;
  s->tag = 0;
  s->taps = (float *)((uint8_t *)s + IIR_HEADER_BYTES);
  s->delayLine = (float *)((uint8_t *)s->taps + IirTapBytes(order));
  s->order = order;
  s->sectionCount = 0;
  s->reserved = 0;
  IirInitDelayLine_Generic(s, delayLine);
  s->delayLine[order] = 0.0f;
  const int32_t status = IirInitTaps_Generic(taps, s);
  if (status == EngineOk)
    s->tag = tag;
  return status;
}

// The reciprocal stays at the unit's working precision; each tap is rounded
// to float once, as the product with it.
int32_t IirInitTaps_Generic(const float * taps, IirState * state)
{
  const int32_t n = state->order;
  const float a0 = taps[n + 1];
  if (a0 == 0.0f)
    return EngineDivisionByZero;
  const double rcp = 1.0 / (double)a0;
  float * normalised = state->taps;
  normalised[0] = (float)(taps[0] * rcp);
  for (int32_t i = 1; i <= n; ++i) {
    normalised[i] = (float)(taps[i] * rcp);
    normalised[n + i] = (float)(taps[n + 1 + i] * rcp);
  }
  return EngineOk;
}

int32_t IirInitDelayLine_Generic(IirState * state, const float * delayLine)
{
  if (delayLine)
    CopyF32_Generic(delayLine, state->delayLine, state->order);
  else
    ZeroF32_Generic(state->delayLine, state->order);
  return EngineOk;
}
