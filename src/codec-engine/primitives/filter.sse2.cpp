// The SIMD copies of the filter primitives, slots 1 to 5. Every copy checks
// alike and calls the cores of its own slot; "10II" states go in chunks of
// the work area's 1,024 samples through the block halves, "92II" states
// through the direct-form cascade, and "20II" states through the transposed
// halves in slots 1 and 2 and section by section in slots 3 to 5.
#include "codec-engine/primitives/filter.h"

#include "codec-engine/core/level.h"
#include "codec-engine/filter/iir/iir_cores.h"
#include "codec-engine/vector/arithmetic/arithmetic_cores.h"

namespace engine::ENGINE_LEVEL {
namespace {

template <auto sizeCore>
int32_t GetStateSize(int32_t order, int32_t * size)
{
  int32_t bytes;
  if (!size)
    return EngineNullPointer;
  if (order < 1 || sizeCore(order, &bytes, IirTagOrderN) != EngineOk)
    return EngineBadFilterOrder;
  *size = bytes;
  return EngineOk;
}

template <auto sizeCore, auto initCore>
int32_t Init(IirState ** state, const float * taps, int32_t order, const float * delayLine, uint8_t * buffer)
{
  int32_t bytes;
  if (!taps || !state || !buffer)
    return EngineNullPointer;
  if (order < 1 || sizeCore(order, &bytes, IirTagOrderN) != EngineOk)
    return EngineBadFilterOrder;
  return initCore(state, taps, order, delayLine, buffer, IirTagOrderN);
}

// The cores of one slot.
struct OrderNCores
{
  void (*step)(float, float *, IirState *);
  void (*feedForward)(const float *, float *, int32_t, const float *, int32_t);
  void (*feedBack)(const float *, float *, int32_t, const float *, int32_t);
  int32_t (*mulConst)(const float *, float, float *, int32_t);
};

// One chunk of at most 1,024 samples. Order 0 (no initialisation builds
// one) only scales by b'0. Above 4n samples: the feed-forward
// sums of samples n .. N-1 while the input is intact, the first n samples
// through the delay line, the delays rebuilt from the last n inputs, the
// recursion over the rest, and the last n outputs' feedback into the delays.
void OrderNChunk(float * x, int32_t len, IirState * state, const OrderNCores & cores)
{
  const int32_t n = state->order;
  if (n == 0) {
    cores.mulConst(x, state->taps[0], x, len);
    return;
  }
  if (len <= 4 * n) {
    for (int32_t k = 0; k < len; ++k)
      cores.step(x[k], x + k, state);
    return;
  }
  const float * b = state->taps;
  const float * a = state->taps + n;
  float * d = state->delayLine;
  cores.feedForward(x, state->work, len - n, state->tapsBroadcast, n);
  for (int32_t k = 0; k < n; ++k)
    cores.step(x[k], x + k, state);
  for (int32_t i = 0; i < n; ++i) {
    float sum = 0.0f;
    for (int32_t j = n; j > i; --j)
      sum = sum + b[j] * x[len + i - j];
    d[i] = sum;
  }
  cores.feedBack(state->work, x, len - n, state->blockFeedback, n);
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = n; j > i; --j)
      d[i] = d[i] - a[j] * x[len + i - j];
}

// "20II" in slots 1 and 2, per chunk: sample by sample up to 4m samples,
// else each section over the chunk through the transposed halves.
void BiquadChunk(float * x, int32_t len, IirState * state)
{
  const int32_t m = state->sectionCount;
  if (len <= 4 * m) {
    for (int32_t k = 0; k < len; ++k)
      IirBiquadStep_Sse2(x[k], x + k, state);
    return;
  }
  for (int32_t s = 0; s < m; ++s) {
    const float * t = state->taps + 5 * s;
    const float b0 = t[0], b1 = t[1], b2 = t[2], a1 = t[3], a2 = t[4];
    const float c1 = -a1, c2 = -a2;
    float * d = state->delayLine + 2 * s;
    IirBiquadFeedForward_Sse2(x, state->work, len - 2, state->tapsBroadcast + 12 * s);
    const float x0 = x[0], x1 = x[1];
    const float d0 = b2 * x[len - 2] + b1 * x[len - 1];
    const float d1 = b2 * x[len - 1];
    const float y0 = b0 * x0 + d[0];
    x[0] = y0;
    x[1] = ((b0 * x1 + b1 * x0) + d[1]) - a1 * y0;
    IirBiquadFeedBack_Sse2(state->work, x, len - 2, state->blockFeedback + 20 * s);
    d[0] = (c2 * x[len - 2] + c1 * x[len - 1]) + d0;
    d[1] = c2 * x[len - 1] + d1;
  }
}

// The block in chunks of at most the work area's 1,024 samples, counted so
// that no sum passes the length.
template <class Filter>
void InChunks(float * data, int32_t len, Filter filter)
{
  for (int32_t done = 0; done < len;) {
    const int32_t n = len - done < IIR_CHUNK ? len - done : IIR_CHUNK;
    filter(data + done, n);
    done += n;
  }
}

enum class BiquadPath
{
  TransposedChunks,   // slots 1 and 2
  SectionBlocks       // slots 3 to 5
};

template <BiquadPath biquad, auto biquadBlock>
int32_t FilterInPlace(float * data, int32_t len, IirState * state, const OrderNCores & cores)
{
  if (!state || !data)
    return EngineNullPointer;
  if (len < 1)
    return EngineBadLength;
  switch (state->tag) {
    case IirTagOrderN:
      InChunks(data, len, [&](float * chunk, int32_t n) { OrderNChunk(chunk, n, state, cores); });
      return EngineOk;
    case IirTagBiquad:
      if constexpr (biquad == BiquadPath::TransposedChunks) {
        InChunks(data, len, [&](float * chunk, int32_t n) { BiquadChunk(chunk, n, state); });
      } else {
        biquadBlock(data, len, state);
      }
      return EngineOk;
    case IirTagBiquadDf1:
      return IirBiquadDf1Cascade_Sse2(data, data, len, state);
    default:
      return EngineBadTag;
  }
}

void NoBlock(float *, int32_t, IirState *) { }

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

int32_t IirGetStateSize_Sse2(int32_t order, int32_t * size)
{
  return GetStateSize<IirGetStateSizeCore_Sse2>(order, size);
}

int32_t IirGetStateSize_Ssse3(int32_t order, int32_t * size)
{
  return GetStateSize<IirGetStateSizeCore_Ssse3>(order, size);
}

#define FILTER_COPIES(suffix, path, block) \
  int32_t IirInit_##suffix(IirState ** state, const float * taps, int32_t order, const float * delayLine, \
                           uint8_t * buffer) \
  { \
    return Init<IirGetStateSizeCore_##suffix, IirInitCore_##suffix>(state, taps, order, delayLine, buffer); \
  } \
  int32_t IirFilterInPlace_##suffix(float * data, int32_t len, IirState * state) \
  { \
    static const OrderNCores cores = { IirOrderNStep_##suffix, IirOrderNFeedForward_##suffix, \
                                       IirOrderNFeedBack_##suffix, MulConstF32_##suffix }; \
    return FilterInPlace<BiquadPath::path, block>(data, len, state, cores); \
  }

FILTER_COPIES(Sse2, TransposedChunks, NoBlock)
FILTER_COPIES(Sse3, TransposedChunks, NoBlock)
FILTER_COPIES(Ssse3, SectionBlocks, IirBiquadBlock_Ssse3)
FILTER_COPIES(Sse41, SectionBlocks, IirBiquadBlock_Sse41)
FILTER_COPIES(Avx, SectionBlocks, IirBiquadBlock_Avx)

} // extern "C"
