// The "10II" state of slots 1 to 5: the header, taps and delay line of slot
// 0 plus the broadcast taps, the block feedback matrix and the work area.
// One routine lays out the record in every slot; the tables come in two
// forms, which differ in the diagonal D of the feed-forward rows: slots 1 and
// 2 multiply v[k + m] by it (1.0), slots 3 to 5 add v[k + m] themselves (0).
#include "codec-engine/filter/iir/iir_cores.h"

#include "codec-engine/core/lanes.h"
#include "codec-engine/primitives/memory.h"

namespace engine::ENGINE_LEVEL {
namespace {

template <auto copy, auto zero>
int32_t InitDelayLine(IirState * state, const float * delayLine)
{
  if (delayLine)
    copy(delayLine, state->delayLine, state->order);
  else
    zero(state->delayLine, state->order);
  return EngineOk;
}

template <auto initTaps, auto initDelayLine>
int32_t InitCore(IirState ** state, const float * taps, int32_t order, const float * delayLine,
                 uint8_t * buffer, uint32_t tag)
{
  IirState * s = reinterpret_cast<IirState *>((reinterpret_cast<uintptr_t>(buffer) + 31) & ~uintptr_t(31));
  *state = s;
  s->tag = 0;
  s->taps = reinterpret_cast<float *>(reinterpret_cast<uint8_t *>(s) + IIR_HEADER_BYTES);
  s->delayLine = s->taps + IirTapBytes(order) / 4;
  s->order = order;
  s->sectionCount = 0;
  s->reserved = 0;
  initDelayLine(s, delayLine);
  s->delayLine[order] = 0.0f;
  s->tapsBroadcast = s->delayLine + IirDelayBytes(order) / 4;
  s->blockFeedback = s->tapsBroadcast + 4 * (order + 1);
  s->work = s->blockFeedback + 4 * (order + 3);
  s->work2 = nullptr;
  const int32_t status = initTaps(taps, s);
  if (status == EngineOk)
    s->tag = tag;
  return status;
}

// Every operation in single precision, in the order the filters' block
// recursion was derived with: row r, column m is the coefficient of
// y[k - 1 - r] in y[k + m].
template <int diagonal>
int32_t InitTaps(const float * taps, IirState * state)
{
  const int32_t n = state->order;
  const float a0 = taps[n + 1];
  if (a0 == 0.0f)
    return EngineDivisionByZero;
  const float rcp = 1.0f / a0;
  float * normalised = state->taps;
  float * broadcast = state->tapsBroadcast;
  for (int32_t i = 0; i <= n; ++i) {
    const float b = taps[i] * rcp;
    normalised[i] = b;
    StoreUnaligned(broadcast + 4 * i, F32x4{ b, b, b, b });
  }
  for (int32_t i = 1; i <= n; ++i)
    normalised[n + i] = taps[n + 1 + i] * rcp;

  float (*m)[4] = reinterpret_cast<float (*)[4]>(state->blockFeedback);
  for (int32_t r = 0; r < n; ++r)
    m[r][0] = -(taps[n + 2 + r] * rcp);
  for (int32_t r = 0; r < n; ++r)
    m[r][1] = m[0][0] * m[r][0];
  const float c1 = m[0][0];
  const float c2 = n >= 2 ? m[1][0] : 0.0f;
  const float c3 = n >= 3 ? m[2][0] : 0.0f;
  for (int32_t r = 0; r + 1 < n; ++r)
    m[r][1] = m[r][1] + m[r + 1][0];
  for (int32_t r = 0; r < n; ++r)
    m[r][2] = m[r][1] * c1 + c2 * m[r][0];
  for (int32_t r = 0; r + 2 < n; ++r)
    m[r][2] = m[r][2] + m[r + 2][0];
  for (int32_t r = 0; r < n; ++r)
    m[r][3] = (m[r][2] * c1 + c2 * m[r][1]) + c3 * m[r][0];
  for (int32_t r = 0; r + 3 < n; ++r)
    m[r][3] = m[r][3] + m[r + 3][0];
  const float d = diagonal;
  const float h1 = m[0][0], h2 = m[0][1], h3 = m[0][2];
  StoreUnaligned(m[n], F32x4{ d, h1, h2, h3 });
  StoreUnaligned(m[n + 1], F32x4{ 0.0f, d, h1, h2 });
  StoreUnaligned(m[n + 2], F32x4{ 0.0f, 0.0f, d, h1 });
  return EngineOk;
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

int32_t IirGetStateSizeCore_Sse2(int32_t order, int32_t * size, uint32_t)
{
  return IirStateBytes(order, 1, size);
}

int32_t IirGetStateSizeCore_Ssse3(int32_t order, int32_t * size, uint32_t)
{
  return IirStateBytes(order, 1, size);
}

#define IIR_STATE_COPIES(suffix, diagonal) \
  int32_t IirInitTaps_##suffix(const float * taps, IirState * state) \
  { \
    return InitTaps<diagonal>(taps, state); \
  } \
  int32_t IirInitDelayLine_##suffix(IirState * state, const float * delayLine) \
  { \
    return InitDelayLine<CopyF32_##suffix, ZeroF32_##suffix>(state, delayLine); \
  } \
  int32_t IirInitCore_##suffix(IirState ** state, const float * taps, int32_t order, const float * delayLine, \
                               uint8_t * buffer, uint32_t tag) \
  { \
    return InitCore<IirInitTaps_##suffix, IirInitDelayLine_##suffix>(state, taps, order, delayLine, buffer, tag); \
  }

IIR_STATE_COPIES(Sse2, 1)
IIR_STATE_COPIES(Sse3, 1)
IIR_STATE_COPIES(Ssse3, 0)
IIR_STATE_COPIES(Sse41, 0)
IIR_STATE_COPIES(Avx, 0)

} // extern "C"
