// Second-order sections in single precision, slots 1 to 5: the direct-form
// section over a coefficient block (four outputs per step), the "92II"
// cascade and the "20II" block of slots 3 to 5 built on it, and the
// transposed-form halves and step of slots 1 and 2.
#include "codec-engine/filter/iir/iir_cores.h"

#include "codec-engine/filter/iir/iir_order_n.h"

namespace engine::ENGINE_LEVEL {
namespace {

// A section coefficient block: groups C0 .. C7 for x[k-2], x[k-1], x[k] ..
// x[k+3], y[k-2], y[k-1]; lane m enters y[k+m].
struct CoefficientBlock
{
  // Thirty-two floats, group g read from offset 4g; the one-sample paths use only lane 0 of groups
  // 0, 1, 2, 6 and 7, and every path adds the y terms, so those groups carry their own sign.
  F32x4 c[8];
};

float SectionOne(const CoefficientBlock & b, float x, float x2, float x1, float y2, float y1)
{
  return (((b.c[0][0] * x2 + b.c[1][0] * x1) + b.c[6][0] * y2) + b.c[7][0] * y1) + b.c[2][0] * x;
}

bool OffAlignment(const float * p)
{
  const uintptr_t offset = reinterpret_cast<uintptr_t>(p) & 15;
  return offset == 4 || offset == 8 || offset == 12;
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

void IirBiquadSection_Sse2(const float * src, float * dst, int32_t count, const float * coefficients,
                           float * history)
{
  CoefficientBlock b;
  for (int g = 0; g < 8; ++g)
    b.c[g] = LoadUnaligned<F32x4>(coefficients + 4 * g);
  // The state order is x[k-2], x[k-1], y[k-2], y[k-1], the same order written back at the end.
  float x2 = history[0], x1 = history[1], y2 = history[2], y1 = history[3];
  int32_t k = 0;
  auto single = [&] {
    const float x = src[k];
    const float y = SectionOne(b, x, x2, x1, y2, y1);
    dst[k] = y;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
  };
  // Single steps run until dst + k is 16-byte aligned; an aligned dst, or one offset by a
  // non-multiple of 4 bytes, takes none.
  for (; k < count && OffAlignment(dst + k); ++k)
    single();
  // Each step forms the history part for all four lanes, then adds the inputs in pairs; lane m
  // takes the weights of y[k+m], and the last two inputs and outputs become the new history.
  for (; count - k >= 4; k += 4) {
    const F32x4 x = LoadUnaligned<F32x4>(src + k);
    const F32x4 history4 =
      ((b.c[0] * Broadcast(x2) + b.c[1] * Broadcast(x1)) + b.c[6] * Broadcast(y2)) + b.c[7] * Broadcast(y1);
    const F32x4 y = (history4 + (b.c[2] * Broadcast(x[0]) + b.c[3] * Broadcast(x[1]))) +
                    (b.c[4] * Broadcast(x[2]) + b.c[5] * Broadcast(x[3]));
    StoreUnaligned(dst + k, y);
    x2 = x[2];
    x1 = x[3];
    y2 = y[2];
    y1 = y[3];
  }
  // The zero to three remaining samples take the one-sample path.
  for (; k < count; ++k)
    single();
  history[0] = x2;
  history[1] = x1;
  history[2] = y2;
  history[3] = y1;
}

// One sample of both sections of a pair, from lane 0 of the coefficient
// groups and of the history.
void IirBiquadSectionPairStep_Sse2(IirSectionPairWork * work)
{
  // Flat offsets 0, 4, 8, 24 and 28 are lane 0 of groups 0, 1, 2, 6 and 7; the new history (old
  // x1, x, old y1, y) is broadcast to all four lanes so the four-wide loop can load each entry as
  // a full vector.
  for (int p = 0; p < 2; ++p) {
    const float * c = work->block[p];
    float (*h)[4] = work->history[p];
    const float x = *work->src[p]++;
    float y = (c[28] * h[3][0] + c[24] * h[2][0]) + (c[0] * h[0][0] + c[4] * h[1][0]);
    y = y + c[8] * x;
    *work->dst[p]++ = y;
    const float history[4] = { h[1][0], x, h[3][0], y };
    for (int v = 0; v < 4; ++v)
      StoreUnaligned(h[v], Broadcast(history[v]));
  }
}

void IirBiquadSectionPair_Sse2(const float * src1, const float * src2, float * dst1, float * dst2, int32_t count,
                               const float * block1, const float * block2, float * history1, float * history2)
{
  IirSectionPairWork work;
  work.block[0] = block1;
  work.block[1] = block2;
  work.src[0] = src1;
  work.src[1] = src2;
  work.dst[0] = dst1;
  work.dst[1] = dst2;
  float * histories[2] = { history1, history2 };
  for (int p = 0; p < 2; ++p)
    for (int v = 0; v < 4; ++v)
      StoreUnaligned(work.history[p][v], Broadcast(histories[p][v]));
  int32_t k = 0;
  // Only dst1 is brought to 16-byte alignment; dst2 and both sources keep unaligned access.
  for (; k < count && (reinterpret_cast<uintptr_t>(work.dst[0]) & 15); ++k)
    IirBiquadSectionPairStep_Sse2(&work);
  for (; count - k >= 4; k += 4) {
    for (int p = 0; p < 2; ++p) {
      CoefficientBlock b;
      for (int g = 0; g < 8; ++g)
        b.c[g] = Load<F32x4>(work.block[p] + 4 * g);
      float (*h)[4] = work.history[p];
      const F32x4 x = LoadUnaligned<F32x4>(work.src[p]);
      F32x4 acc = (b.c[7] * LoadUnaligned<F32x4>(h[3]) + b.c[6] * LoadUnaligned<F32x4>(h[2])) +
                  (b.c[0] * LoadUnaligned<F32x4>(h[0]) + b.c[1] * LoadUnaligned<F32x4>(h[1]));
      // Unlike IirBiquadSection_Sse2, the inputs are added one at a time, a different summation
      // order.
      acc = acc + b.c[2] * Broadcast(x[0]);
      acc = acc + b.c[3] * Broadcast(x[1]);
      acc = acc + b.c[4] * Broadcast(x[2]);
      acc = acc + b.c[5] * Broadcast(x[3]);
      StoreUnaligned(work.dst[p], acc);
      const float history[4] = { x[2], x[3], acc[2], acc[3] };
      for (int v = 0; v < 4; ++v)
        StoreUnaligned(h[v], Broadcast(history[v]));
      work.src[p] += 4;
      work.dst[p] += 4;
    }
  }
  for (; k < count; ++k)
    IirBiquadSectionPairStep_Sse2(&work);
  // Lane 0 of each broadcast history goes back to the caller in x2, x1, y2, y1 order.
  for (int p = 0; p < 2; ++p)
    for (int v = 0; v < 4; ++v)
      histories[p][v] = work.history[p][v][0];
}

int32_t IirBiquadDf1Cascade_Sse2(const float * src, float * dst, int32_t count, IirState * state)
{
  // Later sections filter dst in place; section s uses the 32-float block at work + 32s and the
  // four delays at delayLine + 4s, and the result is always EngineOk.
  for (int32_t s = 0; s < state->sectionCount; ++s)
    IirBiquadSection_Sse2(s == 0 ? src : dst, dst, count, state->work + 32 * s, state->delayLine + 4 * s);
  return EngineOk;
}

// Each section over the whole block: the first two outputs from the delays,
// the rest through the section's coefficient block, then the delays from the
// last two inputs and outputs.
void IirBiquadBlock_Ssse3(float * data, int32_t len, IirState * state)
{
  const int32_t m = state->sectionCount;
  // A four-float history reused by every section's direct-form pass, at the offset IirFloor16
  // yields.
  float * history = state->delayLine + IirFloor16(8 * m + 15) / 4;
  for (int32_t s = 0; s < m; ++s) {
    const float * t = state->taps + 5 * s;
    const float b0 = t[0], b1 = t[1], b2 = t[2], a1 = t[3], a2 = t[4];
    // Two transposed-form delays per section; len must be at least 1, since data[0] is read
    // without a check.
    float * d = state->delayLine + 2 * s;
    const float x0 = data[0];
    const float y0 = b0 * x0 + d[0];
    if (len == 1) {
      d[0] = (b1 * x0 + d[1]) - a1 * y0;
      d[1] = b2 * x0 - a2 * y0;
      data[0] = y0;
      continue;
    }
    const float x1 = data[1];
    const float y1 = ((b0 * x1 + b1 * x0) + d[1]) - a1 * y0;
    if (len == 2) {
      d[0] = ((b1 * x1 + b2 * x0) - a1 * y1) - a2 * y0;
      d[1] = b2 * x1 - a2 * y1;
      data[0] = y0;
      data[1] = y1;
      continue;
    }
    // The input-only parts of the new delays must come from the last two inputs before the
    // in-place pass overwrites them; e.g. len = 3 gives d0 = b1 x2 + b2 x1, finished below with -
    // a1 y2 - a2 y1.
    const float d0 = b1 * data[len - 1] + b2 * data[len - 2];
    const float d1 = b2 * data[len - 1];
    data[0] = y0;
    data[1] = y1;
    // Samples 2 onward go through the direct-form section, seeded with the first two inputs and
    // the outputs computed here.
    history[0] = x0;
    history[1] = x1;
    history[2] = y0;
    history[3] = y1;
    IirBiquadSection_Sse2(data + 2, data + 2, len - 2, state->work + 32 * s, history);
    d[0] = (d0 - a1 * data[len - 1]) - a2 * data[len - 2];
    d[1] = d1 - a2 * data[len - 1];
  }
}

void IirBiquadFeedForward_Sse2(const float * src, float * dst, int32_t count, const float * tapsBroadcast)
{
  BiquadFeedForward(src, dst, count, tapsBroadcast);
}

void IirBiquadFeedBack_Sse2(const float * v, float * y, int32_t count, const float * blockFeedback)
{
  // The unit-diagonal row form of BiquadFeedBack.
  BiquadFeedBack<FeedForwardRows::UnitDiagonal>(v, y, count, blockFeedback);
}

// The copy of slots 3 to 5, whose section matrices have a zero diagonal.
void IirBiquadFeedBack_Ssse3(const float * v, float * y, int32_t count, const float * blockFeedback)
{
  BiquadFeedBack<FeedForwardRows::ZeroDiagonal>(v, y, count, blockFeedback);
}

// Stores the output BiquadStepValue gives for x through y.
void IirBiquadStep_Sse2(float x, float * y, IirState * state)
{
  *y = BiquadStepValue(x, state);
}

} // extern "C"
