// The SIMD copies of the biquad cascade's set-up: besides the normalised
// taps, the tables that run a section four samples at a time. Slots 1 and 2
// weigh each section's own input by 1 in the feedback table; slots 3 to 5
// by 0, since their block matrices carry the input.
#include "codec-engine/echo/biquad/biquad_state.h"
#include "codec-engine/filter/iir/iir_cores.h"

namespace {

// 20 bytes become 32, and 32 stays 32.
int32_t Round16(int32_t bytes)
{
  return (bytes + 15) & ~15;
}

// The first pass: normalised taps, and with matrices the block matrix.
int32_t NormaliseTaps(const float * taps, IirState * state, float * matrices)
{
  for (int32_t s = 0; s < state->sectionCount; ++s) {
    const float * t = taps + 6 * s;
    // Either order of the tests refuses a section whose a0 or b0 is zero, keeping the sections
    // before it.
    if (matrices ? t[0] == 0.0f || t[3] == 0.0f : t[3] == 0.0f || t[0] == 0.0f)
      return EcBadBiquad;
    float * normalised = state->taps + 5 * s;
    // With matrices and a0 exactly 1, the taps are copied unchanged, with no reciprocal rounding.
    if (matrices && t[3] == 1.0f) {
      normalised[0] = t[0];
      normalised[1] = t[1];
      normalised[2] = t[2];
      normalised[3] = t[4];
      normalised[4] = t[5];
    } else {
      // Here the reciprocal is rounded to float before each product, unlike the generic copy's
      // double reciprocal.
      const float r = 1.0f / t[3];
      normalised[0] = t[0] * r;
      normalised[1] = t[1] * r;
      normalised[2] = t[2] * r;
      normalised[3] = t[4] * r;
      normalised[4] = t[5] * r;
    }
    if (!matrices)
      continue;
    const float b0 = normalised[0], b1 = normalised[1], b2 = normalised[2];
    // p and q are the negated feedback taps, so y[t] = b0 x[t] + b1 x[t-1] + b2 x[t-2] + p y[t-1]
    // + q y[t-2]. Then f is y[t-1]'s weight in y[t+1], and g its weight in y[t+2].
    const float p = -normalised[3], q = -normalised[4];
    const float f = p * p + q, g = (f + q) * p;
    const float h = b1 * p + b2, l = b0 * p + b1, o = p * (b2 * p) + b2 * q;
    const float w = b1 * q + h * p, z = (b0 * q + b2) + l * p, tt = q * q + p * (q * p);
    // There are eight rows of four output weights (y[t] to y[t+3]). The rows are for x[t-2],
    // x[t-1], x[t], x[t+1], x[t+2], x[t+3], y[t-2] and y[t-1]. For example, with p = 0.5 and q = 0
    // the last row is 0.5, 0.25, 0.125, 0.0625.
    const float m[32] = { b2, b2 * p, o, (b2 * p) * q + o * p,
                          b1, h, w, h * q + w * p,
                          b0, l, z, l * q + z * p,
                          0, b0, l, z,
                          0, 0, b0, l,
                          0, 0, 0, b0,
                          q, q * p, tt, (q * p) * q + tt * p,
                          p, f, g, f * q + g * p };
    for (int32_t i = 0; i < 32; ++i)
      matrices[32 * s + i] = m[i];
  }
  return EngineOk;
}

// The second pass: broadcast taps, section records and feedback tables.
void ExpandTaps(const float * taps, IirState * state, float d)
{
  for (int32_t s = 0; s < state->sectionCount; ++s) {
    const float * t = taps + 6 * s;
    const float r = 1.0f / t[3];
    // p and q are again the negated feedback taps, taken with a float reciprocal.
    const float b0 = t[0] * r, b1 = t[1] * r, b2 = t[2] * r, p = t[4] * -r, q = -r * t[5];
    // Each of b0, b1 and b2 is repeated across four lanes, giving 12 floats per section.
    float * broadcast = state->tapsBroadcast + 12 * s;
    for (int32_t i = 0; i < 4; ++i) {
      broadcast[i] = b0;
      broadcast[4 + i] = b1;
      broadcast[8 + i] = b2;
    }
    // A section record is padded to eight floats: the feedforward taps, then p and q.
    const float record[8] = { b0, b1, b2, 0, p, q, 0, 0 };
    for (int32_t i = 0; i < 8; ++i)
      state->sectionTaps[8 * s + i] = record[i];
    const float f = p * p + q, g = (f + q) * p, pq = p * q, qq = q * q + p * pq;
    // The first two rows are the weights of y[t-1] and y[t-2] on the four outputs. The last three
    // rows weigh the section's own input terms with d, p, f, g shifted one output per row.
    const float table[20] = { p, f, g, f * q + p * g,
                              q, pq, qq, q * pq + qq * p,
                              d, p, f, g,
                              0, d, p, f,
                              0, 0, d, p };
    for (int32_t i = 0; i < 20; ++i)
      state->blockFeedback[20 * s + i] = table[i];
  }
}

int32_t SetTaps(const float * taps, IirState * state, bool matrices)
{
  // ExpandTaps runs only when no section was refused, so its 1/a0 never meets a zero a0. After a
  // refusal the tables stay unwritten.
  const int32_t status = matrices ? IirBiquadSetTapsMatrix_Ssse3(taps, state) : NormaliseTaps(taps, state, nullptr);
  if (status == EngineOk)
    ExpandTaps(taps, state, matrices ? 0.0f : 1.0f);
  return status;
}

int32_t Body(IirState ** state, const float * taps, int32_t n, const float * delay, uint8_t * mem,
             bool matrices, int32_t (*initDelay)(IirState *, const float *))
{
  // The same 32-byte move-up as the generic layout.
  IirState * s = reinterpret_cast<IirState *>((reinterpret_cast<uintptr_t>(mem) + 31) & ~uintptr_t(31));
  *state = s;
  s->tag = IirTagBiquad;
  s->taps = reinterpret_cast<float *>(reinterpret_cast<uint8_t *>(s) + IIR_HEADER_BYTES);
  s->delayLine = reinterpret_cast<float *>(reinterpret_cast<uint8_t *>(s->taps) + Round16(20 * n));
  s->order = 2 * n;
  s->sectionCount = n;
  // After the delay line (8n rounded up to 16) come 16 more bytes in the matrix layout. Then
  // follow the broadcast taps (12n floats), the feedback tables (20n), the section records (8n)
  // and the work area. work2 lies 1024 floats past work.
  uint8_t * next = reinterpret_cast<uint8_t *>(s->delayLine) + Round16(8 * n) + (matrices ? 16 : 0);
  s->tapsBroadcast = reinterpret_cast<float *>(next);
  s->blockFeedback = s->tapsBroadcast + 12 * n;
  s->sectionTaps = s->blockFeedback + 20 * n;
  s->work = s->sectionTaps + 8 * n;
  // Without matrices, work2 is null, and the SSE2 path never writes block matrices.
  s->work2 = matrices ? s->work + 1024 : nullptr;
  s->reserved = 0;
  // *state is already answered and the delays are set before the taps, so a refused section still
  // leaves a laid-out state.
  initDelay(s, delay);
  return SetTaps(taps, s, matrices);
}

} // namespace

extern "C" {

int32_t IirBiquadSetTapsMatrix_Ssse3(const float * taps, IirState * state)
{
  // Writes 32 floats per section into work2. If work2 is null, as in the SSE2 layout, it only
  // normalises.
  return NormaliseTaps(taps, state, state->work2);
}

int32_t IirBiquadSetTaps_Sse2(const float * taps, IirState * state)
{
  return SetTaps(taps, state, false);
}

int32_t IirBiquadSetTaps_Ssse3(const float * taps, IirState * state)
{
  return SetTaps(taps, state, true);
}

int32_t IirBiquadInitBody_Sse2(IirState ** state, const float * taps, int32_t n, const float * delay,
                               uint8_t * mem)
{
  return Body(state, taps, n, delay, mem, false, IirInitDelayLine_Sse2);
}

int32_t IirBiquadInitBody_Ssse3(IirState ** state, const float * taps, int32_t n, const float * delay,
                                uint8_t * mem)
{
  return Body(state, taps, n, delay, mem, true, IirInitDelayLine_Ssse3);
}

} // extern "C"
