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

// Lags 0 .. lags-1 of block b, four at a time, all four products present.
void InnerLags(const float * x, int32_t b, float * dst, int32_t lags, InnerForm form)
{
  const F32x4 s0 = Broadcast(x[b]), s1 = Broadcast(x[b + 1]), s2 = Broadcast(x[b + 2]), s3 = Broadcast(x[b + 3]);
  for (int32_t lag = 0; lag < lags; lag += 4) {
    const F32x4 p0 = s0 * LoadUnaligned<F32x4>(x + b + lag);
    const F32x4 p1 = s1 * LoadUnaligned<F32x4>(x + b + 1 + lag);
    const F32x4 p2 = s2 * LoadUnaligned<F32x4>(x + b + 2 + lag);
    const F32x4 p3 = s3 * LoadUnaligned<F32x4>(x + b + 3 + lag);
    const F32x4 acc = LoadUnaligned<F32x4>(dst + lag);
    F32x4 sum;
    if (form == InnerForm::Fast)
      sum = ((p0 + p1) + (p2 + p3)) + acc;
    else if (form == InnerForm::Aligned)
      sum = ((p1 + p2) + (p0 + acc)) + p3;
    else
      sum = (((p0 + p2) + p1) + p3) + acc;
    StoreUnaligned(dst + lag, sum);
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
  const bool alignedSource = (reinterpret_cast<uintptr_t>(x) & 15) == 0;
  const bool alignedDestination = (reinterpret_cast<uintptr_t>(dst) & 15) == 0;
  const bool fastSource = (reinterpret_cast<uintptr_t>(x) & 3) == 0;
  auto acc = [&](int32_t lag) { return Term{ dst[lag], true }; };

  for (int32_t b = 0; b < f; b += 4) {
    const int32_t inner = e < f - b ? e : f - b;
    InnerForm form = InnerForm::Unaligned;
    if (withFastForm && fastSource && alignedDestination && inner >= 8)
      form = InnerForm::Fast;
    else if (alignedSource && alignedDestination)
      form = InnerForm::Aligned;
    InnerLags(x, b, dst, inner, form);

    const BlockProducts p{ x, n, b };
    if (b < firstTransition) {
      // A pair of lags, then a single one for an odd count.
      int32_t lag = e;
      for (; r >= 2 && lag < e + 2; ++lag)
        dst[lag] = ((((p(0, lag) + p(1, lag)) + p(2, lag)) + p(3, lag)) + acc(lag)).value;
      if (lag < m)
        dst[lag] = (((p(1, lag) + p(2, lag)) + p(3, lag)) + (p(0, lag) + acc(lag))).value;
    } else if (b <= lastTransition) {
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
