// The direct auto-correlation of slots 1 to 5. The source is taken in blocks
// of four samples x[b .. b+3], each broadcast to four lanes, whose products
// p_i = x[b+i] x[b+i+L] are added into dst[L], the accumulator, lag by lag;
// a final block of three to six samples closes. Which lags a block touches
// and in which order it adds follow the lag count and the alignment of the
// arrays, so that the rounding is the same on every run.
#include "codec-engine/vector/reductions/auto_correlation.h"

#include "codec-engine/core/lanes.h"

namespace engine::ENGINE_LEVEL {
namespace {

inline F32x4 Broadcast(float value)
{
  return F32x4{ value, value, value, value };
}

// A product that may lie past the end of the source: sums leave it out.
struct Term
{
  float value;
  bool present;
};

inline Term operator+(Term a, Term b)
{
  if (!a.present)
    return b;
  if (!b.present)
    return a;
  return Term{ a.value + b.value, true };
}

// The products of one block of samples from x[first].
struct BlockProducts
{
  const float * x;
  int32_t n;
  int32_t first;

  Term operator()(int32_t i, int32_t lag) const
  {
    const int32_t j = first + i;
    return j + lag < n ? Term{ x[j] * x[j + lag], true } : Term{ 0.0f, false };
  }
};

enum class InnerForm
{
  Fast,       // SSE3-level copies: dst on 16 bytes, eight lags or more
  Aligned,    // src and dst on 16 bytes
  Unaligned
};

InnerForm ChooseForm(const float * x, const float * dst, int32_t lags, bool withFastForm)
{
  const bool alignedDestination = (reinterpret_cast<uintptr_t>(dst) & 15) == 0;
  if (withFastForm && (reinterpret_cast<uintptr_t>(x) & 3) == 0 && alignedDestination && lags >= 8)
    return InnerForm::Fast;
  if ((reinterpret_cast<uintptr_t>(x) & 15) == 0 && alignedDestination)
    return InnerForm::Aligned;
  return InnerForm::Unaligned;
}

// The four products of a block for four inner lags added to their sums.
template <InnerForm form>
inline F32x4 AddInner(F32x4 p0, F32x4 p1, F32x4 p2, F32x4 p3, F32x4 acc)
{
  if (form == InnerForm::Fast)
    return ((p0 + p1) + (p2 + p3)) + acc;
  if (form == InnerForm::Aligned)
    return ((p1 + p2) + (p0 + acc)) + p3;
  return (((p0 + p2) + p1) + p3) + acc;
}

// Lags lag .. lag+3 of the blocks from first to end (exclusive), all four
// products present, the sums carried in a register from block to block:
// each lag still takes the blocks in ascending order.
template <InnerForm form>
void InnerLagGroup(const float * x, int32_t first, int32_t end, float * dst, int32_t lag)
{
  F32x4 acc = LoadUnaligned<F32x4>(dst + lag);
  for (int32_t b = first; b < end; b += 4) {
    const float * s = x + b + lag;
    const F32x4 p0 = Broadcast(x[b]) * LoadUnaligned<F32x4>(s);
    const F32x4 p1 = Broadcast(x[b + 1]) * LoadUnaligned<F32x4>(s + 1);
    const F32x4 p2 = Broadcast(x[b + 2]) * LoadUnaligned<F32x4>(s + 2);
    const F32x4 p3 = Broadcast(x[b + 3]) * LoadUnaligned<F32x4>(s + 3);
    acc = AddInner<form>(p0, p1, p2, p3, acc);
  }
  StoreUnaligned(dst + lag, acc);
}

// Lags 0 .. lags-1 of the blocks from first to end.
void InnerLags(const float * x, int32_t first, int32_t end, float * dst, int32_t lags, InnerForm form)
{
  for (int32_t lag = 0; lag < lags; lag += 4) {
    if (form == InnerForm::Fast)
      InnerLagGroup<InnerForm::Fast>(x, first, end, dst, lag);
    else if (form == InnerForm::Aligned)
      InnerLagGroup<InnerForm::Aligned>(x, first, end, dst, lag);
    else
      InnerLagGroup<InnerForm::Unaligned>(x, first, end, dst, lag);
  }
}

// The R lags e .. m-1 of the blocks from 0 to end, all four products
// present: a pair of lags, then a single one for an odd count.
inline float EndLag(const float * s, int32_t lag, bool pair, float sum)
{
  const float p0 = s[0] * s[lag], p1 = s[1] * s[1 + lag], p2 = s[2] * s[2 + lag], p3 = s[3] * s[3 + lag];
  return pair ? (((p0 + p1) + p2) + p3) + sum : ((p1 + p2) + p3) + (p0 + sum);
}

// The long blocks of up to 16 inner lags in one sweep, every sum in a
// register, so that the chains of the lags run side by side.
template <InnerForm form, int groups>
void LongBlocksTogether(const float * x, int32_t end, float * dst, int32_t e, int32_t m, int32_t r)
{
  F32x4 acc[groups];
  for (int g = 0; g < groups; ++g)
    acc[g] = LoadUnaligned<F32x4>(dst + 4 * g);
  // At most three end lags: a pair and a single, or one of them.
  float first = r > 0 ? dst[e] : 0.0f, second = r > 1 ? dst[e + 1] : 0.0f, third = r > 2 ? dst[e + 2] : 0.0f;
  const bool pair = r >= 2;
  for (int32_t b = 0; b < end; b += 4) {
    const float * s = x + b;
    const F32x4 s0 = Broadcast(s[0]), s1 = Broadcast(s[1]), s2 = Broadcast(s[2]), s3 = Broadcast(s[3]);
    for (int g = 0; g < groups; ++g) {
      const float * w = s + 4 * g;
      const F32x4 p0 = s0 * LoadUnaligned<F32x4>(w), p1 = s1 * LoadUnaligned<F32x4>(w + 1);
      const F32x4 p2 = s2 * LoadUnaligned<F32x4>(w + 2), p3 = s3 * LoadUnaligned<F32x4>(w + 3);
      acc[g] = AddInner<form>(p0, p1, p2, p3, acc[g]);
    }
    if (r > 0)
      first = EndLag(s, e, pair, first);
    if (r > 1)
      second = EndLag(s, e + 1, true, second);
    if (r > 2)
      third = EndLag(s, e + 2, false, third);
  }
  for (int g = 0; g < groups; ++g)
    StoreUnaligned(dst + 4 * g, acc[g]);
  const float tail[3] = { first, second, third };
  for (int32_t lag = e; lag < m; ++lag)
    dst[lag] = tail[lag - e];
}

template <InnerForm form>
bool LongBlocksTogether(const float * x, int32_t end, float * dst, int32_t e, int32_t m, int32_t r)
{
  switch (e / 4) {
    case 1: LongBlocksTogether<form, 1>(x, end, dst, e, m, r); return true;
    case 2: LongBlocksTogether<form, 2>(x, end, dst, e, m, r); return true;
    case 3: LongBlocksTogether<form, 3>(x, end, dst, e, m, r); return true;
    case 4: LongBlocksTogether<form, 4>(x, end, dst, e, m, r); return true;
    default: return false;
  }
}

// The long blocks 0 .. end-4: E inner lags each and the R lags from E on.
void LongBlocks(const float * x, int32_t end, float * dst, int32_t e, int32_t m, int32_t r, bool withFastForm)
{
  const InnerForm form = ChooseForm(x, dst, e, withFastForm);
  if (form == InnerForm::Fast ? LongBlocksTogether<InnerForm::Fast>(x, end, dst, e, m, r)
      : form == InnerForm::Aligned ? LongBlocksTogether<InnerForm::Aligned>(x, end, dst, e, m, r)
                                   : LongBlocksTogether<InnerForm::Unaligned>(x, end, dst, e, m, r))
    return;
  InnerLags(x, 0, end, dst, e, form);
  for (int32_t lag = e; lag < m; ++lag) {
    float sum = dst[lag];
    for (int32_t b = 0; b < end; b += 4)
      sum = EndLag(x + b, lag, r >= 2 && lag < e + 2, sum);
    dst[lag] = sum;
  }
}

void ScalarRoute(const float * x, int32_t n, float * dst, int32_t m)
{
  for (int32_t lag = 0; lag < m; ++lag) {
    double sum = 0.0;
    for (int32_t j = 0; j + lag < n; ++j)
      sum += double(x[lag + j]) * x[j];
    dst[lag] = float(sum);
  }
}

template <bool withFastForm>
void Direct(const float * x, int32_t n, float * dst, int32_t m)
{
  for (int32_t lag = 0; lag < m; ++lag)
    dst[lag] = 0.0f;
  if (n < 7 || m < 6) {
    ScalarRoute(x, n, dst, m);
    return;
  }
  // F samples in full blocks, T in the final one; lags from E on (R of
  // them) are finished at each block's end.
  const int32_t t = (n - 3) % 4 + 3;
  const int32_t f = n - t;
  const int32_t e = m < n && n - m >= 4 ? m / 4 * 4 : f;
  const int32_t r = m - e;
  // Blocks before firstTransition are long blocks, those after
  // lastTransition closing blocks (every block when m = n).
  int32_t firstTransition = 0, lastTransition = -4;
  if (m < n) {
    firstTransition = e < f ? f - e - 4 : 0;
    lastTransition = e < f ? firstTransition + 8 : 4;
  }
  auto acc = [&](int32_t lag) { return Term{ dst[lag], true }; };

  // Every lag's sums run through the long blocks in ascending order.
  if (firstTransition > 0)
    LongBlocks(x, firstTransition, dst, e, m, r, withFastForm);

  for (int32_t b = firstTransition; b < f; b += 4) {
    const int32_t inner = e < f - b ? e : f - b;
    InnerLags(x, b, b + 4, dst, inner, ChooseForm(x, dst, inner, withFastForm));
    const BlockProducts p{ x, n, b };
    if (b <= lastTransition) {
      const int32_t end = m < n - b ? m : n - b;
      for (int32_t lag = inner; lag < end; ++lag)
        dst[lag] = ((((acc(lag) + p(0, lag)) + p(1, lag)) + p(2, lag)) + p(3, lag)).value;
    } else {
      // Pairs and triangles: products past the source's end drop out.
      for (int32_t lag = f - b; lag < n - b; ++lag)
        dst[lag] = ((((p(0, lag) + p(1, lag)) + p(2, lag)) + p(3, lag)) + acc(lag)).value;
    }
  }

  const BlockProducts q{ x, n, f };
  for (int32_t lag = 0; lag < t; ++lag) {
    Term sum;
    const Term a = acc(lag);
    switch (t) {
      case 3:
        sum = ((a + q(0, lag)) + q(1, lag)) + q(2, lag);
        break;
      case 4:
        sum = (((q(0, lag) + q(1, lag)) + q(2, lag)) + a) + q(3, lag);
        break;
      case 5:
        sum = ((((q(0, lag) + q(1, lag)) + q(2, lag)) + a) + q(3, lag)) + q(4, lag);
        break;
      default:
        if (lag < 4)
          sum = (q(4, lag) + q(5, lag)) + (((q(1, lag) + q(2, lag)) + (q(0, lag) + a)) + q(3, lag));
        else
          sum = (a + q(1, lag)) + q(0, lag);
        break;
    }
    dst[lag] = sum.value;
  }
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

void AutoCorrF32Direct_Sse2(const float * src, int32_t srcLen, float * dst, int32_t lagCount)
{
  Direct<false>(src, srcLen, dst, lagCount);
}

void AutoCorrF32Direct_Sse3(const float * src, int32_t srcLen, float * dst, int32_t lagCount)
{
  Direct<true>(src, srcLen, dst, lagCount);
}

} // extern "C"
