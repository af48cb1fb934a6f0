// The coder's second-order sections, and the decoder's last step: its
// post-processing section, then 16-bit samples.
//
// G729BiquadToPcm(section, x, out, n): y[i] = b0 x[i] + b1 x[i-1] + b2 x[i-2]
//   - a1 y[i-1] - a2 y[i-2] over n samples, the section's memory before
//   them; each y rounded half away from zero (y + 0.5 or y - 0.5), limited
//   to -32768 .. 32767 (a NaN gives 0) and truncated into out[i]. The memory
//   then holds the last two inputs and outputs. The generic copy sums every
//   output in double and rounds it to float before it feeds back; the SIMD
//   copies form four outputs at a time from the four inputs and the float
//   outputs before them, in double, and round each to float once.
//   EngineNullPointer for a null pointer, then EngineBadLength for n < 1.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"

#include <stdint.h>

// Second-order section y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2: b, a =
// {a1, a2}, then the memory, newest first.
typedef struct G729Biquad
{
  float b[3];
  float a[2];
  float x[2];
  float y[2];
} G729Biquad;

static inline int32_t G729BiquadToPcmCheck(const G729Biquad * section, const float * x, const int16_t * out,
                                           int32_t n)
{
  if (!section || !x || !out)
    return EngineNullPointer;
  return n < 1 ? EngineBadLength : EngineOk;
}

// Below this an output is 0: far below any level a 16-bit signal shows,
// and silence would otherwise decay the memory through the denormal range,
// where every operation costs the processor an assist.
#define G729_BIQUAD_FLOOR 1e-30f

// One output of the section in double, rounded to float, and the memory
// moved on.
static inline float G729BiquadStep(G729Biquad * f, float in)
{
  float out = (float)((double)f->b[0] * in + (double)f->b[1] * f->x[0] + (double)f->b[2] * f->x[1] -
                      (double)f->a[0] * f->y[0] - (double)f->a[1] * f->y[1]);
  if (out < G729_BIQUAD_FLOOR && out > -G729_BIQUAD_FLOOR)
    out = 0.0f;
  f->x[1] = f->x[0];
  f->x[0] = in;
  f->y[1] = f->y[0];
  f->y[0] = out;
  return out;
}

// A sample rounded half away from zero, limited to 16 bits; a NaN gives 0.
static inline int16_t G729PcmSample(float v)
{
  const float r = v >= 0.0f ? v + 0.5f : v - 0.5f;
  if (!(r < 32767.0f))
    return v != v ? 0 : 32767;
  if (r <= -32768.0f)
    return -32768;
  return (int16_t)r;
}

ENGINE_EXTERN_C_BEGIN
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#include "codec-engine/g729/biquad/biquad.def"
#undef ENGINE_FAMILY
ENGINE_EXTERN_C_END
