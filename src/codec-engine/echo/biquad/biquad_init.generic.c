// The generic copies of the biquad cascade's set-up: the header, the delay
// line and the normalised taps, formed in the unit's precision.
#include "codec-engine/echo/biquad/biquad_state.h"
#include "codec-engine/filter/iir/iir_cores.h"

int32_t IirBiquadSetTaps_Generic(const float * taps, IirState * state)
{
  for (int32_t s = 0; s < state->sectionCount; ++s) {
    const float * t = taps + 6 * s;
    // Each section brings six taps, b0 b1 b2 a0 a1 a2. A zero a0 or b0 stops the loop here, with
    // the earlier sections already written.
    if (t[3] == 0.0f || t[0] == 0.0f)
      return EcBadBiquad;
    // The reciprocal is a double, and each product is rounded to float once.
    const double r = 1.0 / (double)t[3];
    float * normalised = state->taps + 5 * s;
    normalised[0] = (float)(t[0] * r);
    normalised[1] = (float)(t[1] * r);
    normalised[2] = (float)(t[2] * r);
    // a0 itself is not stored. Each section keeps five taps, with the feedback taps in slots 3 and
    // 4.
    normalised[3] = (float)(t[4] * r);
    normalised[4] = (float)(t[5] * r);
  }
  return EngineOk;
}

int32_t IirBiquadInitBody_Generic(IirState ** state, const float * taps, int32_t n, const float * delay,
                                  uint8_t * mem)
{
  // mem is moved up to the next multiple of 32; an address ending in 0x21 becomes 0x40.
  IirState * s = (IirState *)(((uintptr_t)mem + 31) & ~(uintptr_t)31);
  *state = s;
  s->tag = IirTagBiquad;
  s->taps = (float *)((uint8_t *)s + IIR_HEADER_BYTES);
  // The delay line follows the 20n tap bytes rounded up to 16: n = 3 gives 60, which becomes 64.
  s->delayLine = (float *)((uint8_t *)s->taps + ((20 * n + 15) & ~15));
  s->order = 2 * n;
  s->sectionCount = n;
  s->reserved = 0;
  IirInitDelayLine_Generic(s, delay);
  return IirBiquadSetTaps_Generic(taps, s);
}
