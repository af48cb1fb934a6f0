// The region kernels of the direct cross-correlation, slots 1 to 5. The
// destination is the accumulator: cleared first, then each block of four
// taps adds its products into groups of four outputs with aligned loads and
// stores, four lanes at once. Where the destination is not yet on a 16-byte
// boundary, single outputs are computed whole first. The vector passes add
// in orders that differ by slot and by the alignment of the sliding input;
// everything else is the same code in every slot.
#include "codec-engine/correlation/cross_correlation.h"

#include "codec-engine/core/lanes.h"

namespace engine::ENGINE_LEVEL {
namespace {

inline F32x4 Broadcast(float value)
{
  return F32x4{ value, value, value, value };
}

inline F32x4 Reversed(F32x4 v)
{
  return __builtin_shufflevector(v, v, 3, 2, 1, 0);
}

inline bool OnFourBytes(const void * p)
{
  return (reinterpret_cast<uintptr_t>(p) & 3) == 0;
}

// Outputs numbered in computing order u, placed upwards from base.
struct Upward
{
  float * base;

  float & operator[](int32_t u) const { return base[u]; }
  // The next output starts a 16-byte block.
  bool OnBoundary(int32_t u) const { return (reinterpret_cast<uintptr_t>(base + u) & 15) == 0; }
  F32x4 LoadGroup(int32_t u) const { return Load<F32x4>(base + u); }
  void StoreGroup(int32_t u, F32x4 v) const { Store(base + u, v); }
  Upward From(int32_t u) const { return Upward{ base + u }; }
  const void * Address() const { return base; }
};

// Outputs placed downwards from top: output u at top[-u].
struct Downward
{
  float * top;

  float & operator[](int32_t u) const { return top[-u]; }
  // The element above the next output starts a 16-byte block.
  bool OnBoundary(int32_t u) const { return (reinterpret_cast<uintptr_t>(top - u + 1) & 15) == 0; }
  F32x4 LoadGroup(int32_t u) const { return Reversed(Load<F32x4>(top - u - 3)); }
  void StoreGroup(int32_t u, F32x4 v) const { Store(top - u - 3, Reversed(v)); }
  Downward From(int32_t u) const { return Downward{ top - u }; }
  const void * Address() const { return top; }
};

// The vector-pass orders of the trailing and leading kernels.
enum class PassOrder
{
  Short,       // slot 1: every pass ((p1 + p2) + (p0 + d)) + p3
  Paired,      // slot 2: long passes ((p0 + p1) + (p2 + p3)) + d
  ByteAlign    // slots 3 to 5: as slot 2, alternating at a 4-byte offset
};

inline F32x4 ShortSum(F32x4 p0, F32x4 p1, F32x4 p2, F32x4 p3, F32x4 d)
{
  return ((p1 + p2) + (p0 + d)) + p3;
}

// group counts from 1: odd groups (((p0 + p1) + p2) + p3) + d, even ones
// ((p0 + p3) + (p1 + p2)) + d; at other offsets ((p0 + p1) + (p2 + p3)) + d.
inline F32x4 ByteAlignSum(F32x4 p0, F32x4 p1, F32x4 p2, F32x4 p3, F32x4 d, bool offsetFour, int32_t group)
{
  if (!offsetFour)
    return ((p0 + p1) + (p2 + p3)) + d;
  if (group % 2)
    return (((p0 + p1) + p2) + p3) + d;
  return ((p0 + p3) + (p1 + p2)) + d;
}

// sum of b[j] a[j] over j below terms, in double, rounded once.
float DoubleDot(const float * a, const float * b, int32_t terms)
{
  double sum = 0.0;
  for (int32_t j = 0; j < terms; ++j)
    sum += double(b[j]) * a[j];
  return float(sum);
}

// Four partial sums, tap j into s(j mod 4) over the full fours, then a pair
// into s0 and s1 and a last one into s0; (s0 + s2) + (s1 + s3).
float FourSumDot(const float * a, const float * b, int32_t terms)
{
  float s[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
  int32_t j = 0;
  for (; terms - j >= 4; j += 4)
    for (int32_t k = 0; k < 4; ++k)
      s[k] = s[k] + b[j + k] * a[j + k];
  if (terms - j >= 2) {
    s[0] = s[0] + b[j] * a[j];
    s[1] = s[1] + b[j + 1] * a[j + 1];
    j += 2;
  }
  if (terms - j == 1)
    s[0] = s[0] + b[j] * a[j];
  return (s[0] + s[2]) + (s[1] + s[3]);
}

// The blocked part: n >= 7 terms for output 0, cnt >= 6 outputs, out on a
// 16-byte boundary. Output u takes taps 0 .. n-1-u: blocks of four taps
// below E, then the closing taps E .. n-1 for the first R outputs.
template <PassOrder order, class Out>
void ShrinkingBlocks(const float * a, const float * b, int32_t n, Out out, int32_t cnt)
{
  const int32_t closing = (n - 3) % 4 + 3;
  const int32_t e = n - closing;
  const int32_t widest = n - cnt < 4 ? e : cnt / 4 * 4;
  const bool mayBeLong = order != PassOrder::Short && OnFourBytes(a) && OnFourBytes(out.Address());
  const bool offsetFour = order == PassOrder::ByteAlign && (reinterpret_cast<uintptr_t>(a) & 15) == 4;
  for (int32_t t = 0; 4 * t < e; ++t) {
    const int32_t first = 4 * t;
    const int32_t width = widest < e - first ? widest : e - first;
    const bool longPass = mayBeLong && width >= 8;
    const F32x4 b0 = Broadcast(b[first]), b1 = Broadcast(b[first + 1]);
    const F32x4 b2 = Broadcast(b[first + 2]), b3 = Broadcast(b[first + 3]);
    int32_t group = 1;
    for (int32_t u = 0; u < width; u += 4, ++group) {
      const float * s = a + u + first;
      const F32x4 p0 = b0 * LoadUnaligned<F32x4>(s), p1 = b1 * LoadUnaligned<F32x4>(s + 1);
      const F32x4 p2 = b2 * LoadUnaligned<F32x4>(s + 2), p3 = b3 * LoadUnaligned<F32x4>(s + 3);
      const F32x4 d = out.LoadGroup(u);
      out.StoreGroup(u, longPass ? ByteAlignSum(p0, p1, p2, p3, d, offsetFour, group) : ShortSum(p0, p1, p2, p3, d));
    }
    // Outputs past the pass that reach into this block.
    for (int32_t u = width; u < cnt && u < n - first; ++u) {
      const int32_t last = first + 3 < n - 1 - u ? first + 3 : n - 1 - u;
      float d = out[u];
      for (int32_t k = first; k <= last; ++k)
        d = d + b[k] * a[u + k];
      out[u] = d;
    }
  }
  for (int32_t u = 0; u < closing; ++u) {
    float d = out[u];
    for (int32_t k = e; k < n - u; ++k)
      d = d + b[k] * a[u + k];
    out[u] = d;
  }
}

// Output u = sum of b[j] a[u + j] over j = 0 .. n-1-u.
template <PassOrder order, class Out>
void Shrinking(const float * a, const float * b, int32_t n, Out out, int32_t cnt)
{
  for (int32_t u = 0; u < cnt; ++u)
    out[u] = 0.0f;
  for (int32_t i = 0;; ++i) {
    if (n - i < 7 || cnt - i < 6) {
      for (int32_t u = i; u < cnt; ++u)
        out[u] = DoubleDot(a + u, b, n - u);
      return;
    }
    if (out.OnBoundary(i)) {
      ShrinkingBlocks<order>(a + i, b, n - i, out.From(i), cnt - i);
      return;
    }
    out[i] = FourSumDot(a + i, b, n - i);
  }
}

// The middle kernels' whole dot product: steps of eight taps (s_t takes tap
// 8g+t, then 8g+4+t), one of four, one of two, one of one.
float EightStepDot(const float * s, const float * q, int32_t taps)
{
  float sum[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
  int32_t j = 0;
  for (; taps - j >= 8; j += 8)
    for (int32_t k = 0; k < 4; ++k)
      sum[k] = (sum[k] + q[j + k] * s[j + k]) + q[j + 4 + k] * s[j + 4 + k];
  if (taps - j >= 4) {
    for (int32_t k = 0; k < 4; ++k)
      sum[k] = sum[k] + q[j + k] * s[j + k];
    j += 4;
  }
  if (taps - j >= 2) {
    sum[0] = sum[0] + q[j] * s[j];
    sum[1] = sum[1] + q[j + 1] * s[j + 1];
    j += 2;
  }
  if (taps - j == 1)
    sum[0] = sum[0] + q[j] * s[j];
  return (sum[0] + sum[2]) + (sum[1] + sum[3]);
}

enum class MidForm
{
  Shuffle,     // slots 1 and 2
  ByteAlign    // slots 3 to 5
};

// Output t = sum of q[j] s[t + j] over j below taps, placed by out; a pair
// of leftovers of the downward kernel adds its tail products before d.
template <MidForm form, class Out>
void FullOverlap(const float * s, const float * q, int32_t taps, Out out, int32_t cnt, bool pairTailFirst)
{
  for (int32_t t = 0; t < cnt; ++t)
    out[t] = 0.0f;
  int32_t t0 = 0;
  for (; t0 < cnt && !out.OnBoundary(t0); ++t0)
    out[t0] = EightStepDot(s + t0, q, taps);
  if (t0 == cnt)
    return;
  const int32_t groupEnd = t0 + (cnt - t0) / 4 * 4;
  const int32_t leftovers = cnt - groupEnd;
  const int32_t pairEnd = groupEnd + (leftovers >= 2 ? 2 : 0);
  const bool aligned4 = OnFourBytes(s + t0);
  const bool offsetFour = (reinterpret_cast<uintptr_t>(s + t0) & 15) == 4;
  auto product = [&](int32_t t, int32_t k) { return q[k] * s[t + k]; };

  for (int32_t first = 0; taps - first >= 4; first += 4) {
    const F32x4 q0 = Broadcast(q[first]), q1 = Broadcast(q[first + 1]);
    const F32x4 q2 = Broadcast(q[first + 2]), q3 = Broadcast(q[first + 3]);
    int32_t group = 1;
    for (int32_t t = t0; t < groupEnd; t += 4, ++group) {
      const float * w = s + t + first;
      const F32x4 p0 = q0 * LoadUnaligned<F32x4>(w), p1 = q1 * LoadUnaligned<F32x4>(w + 1);
      const F32x4 p2 = q2 * LoadUnaligned<F32x4>(w + 2), p3 = q3 * LoadUnaligned<F32x4>(w + 3);
      const F32x4 d = out.LoadGroup(t);
      const bool byteAlign = form == MidForm::ByteAlign && aligned4;
      out.StoreGroup(t, byteAlign ? ByteAlignSum(p0, p1, p2, p3, d, offsetFour, group) : ShortSum(p0, p1, p2, p3, d));
    }
    for (int32_t t = groupEnd; t < cnt; ++t) {
      const float p0 = product(t, first), p1 = product(t, first + 1);
      const float p2 = product(t, first + 2), p3 = product(t, first + 3);
      const float d = out[t];
      out[t] = t < pairEnd ? (((p0 + p1) + p2) + p3) + d : ((p1 + p2) + p3) + (p0 + d);
    }
  }

  const int32_t rest = taps % 4;
  if (rest == 0)
    return;
  const int32_t first = taps - rest;
  for (int32_t t = t0; t < groupEnd; t += 4) {
    F32x4 p[3] = {};
    for (int32_t k = 0; k < rest; ++k)
      p[k] = Broadcast(q[first + k]) * LoadUnaligned<F32x4>(s + t + first + k);
    const F32x4 d = out.LoadGroup(t);
    F32x4 sum;
    if (rest == 3)
      sum = ((p[0] + p[2]) + d) + p[1];
    else if (rest == 2)
      sum = (p[0] + d) + p[1];
    else
      sum = p[0] + d;
    out.StoreGroup(t, sum);
  }
  for (int32_t t = groupEnd; t < cnt; ++t) {
    float p[3] = {};
    for (int32_t k = 0; k < rest; ++k)
      p[k] = product(t, first + k);
    float sum = out[t];
    if (pairTailFirst && t < pairEnd) {
      float tail = p[0];
      for (int32_t k = 1; k < rest; ++k)
        tail = tail + p[k];
      sum = tail + sum;
    } else {
      sum = p[0] + sum;
      for (int32_t k = 1; k < rest; ++k)
        sum = sum + p[k];
    }
    out[t] = sum;
  }
}

template <PassOrder order>
void Main(const float * a, const float * b, int32_t n, float * dst, int32_t cnt)
{
  Shrinking<order>(a, b, n, Upward{ dst }, cnt);
}

template <PassOrder order>
void Head(const float * x, const float * y, int32_t m, float * dEnd, int32_t cnt)
{
  Shrinking<order>(x, y, m, Downward{ dEnd }, cnt);
}

template <MidForm form>
void MidSrc2Longer(const float * p, const float * q, int32_t taps, float * dst, int32_t cnt)
{
  FullOverlap<form>(p, q, taps, Upward{ dst }, cnt, false);
}

// Computed from the top of dst down: output t is dst[cnt-1-t], over the
// sliding vector p - (cnt - 1).
template <MidForm form>
void MidSrc1Longer(const float * p, const float * q, int32_t taps, float * dst, int32_t cnt)
{
  FullOverlap<form>(p - (cnt - 1), q, taps, Downward{ dst + cnt - 1 }, cnt, true);
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

void CrossCorrDirectMain_Sse2(const float * a, const float * b, int32_t n, float * dst, int32_t cnt)
{
  Main<PassOrder::Short>(a, b, n, dst, cnt);
}

void CrossCorrDirectMain_Sse3(const float * a, const float * b, int32_t n, float * dst, int32_t cnt)
{
  Main<PassOrder::Paired>(a, b, n, dst, cnt);
}

void CrossCorrDirectMain_Ssse3(const float * a, const float * b, int32_t n, float * dst, int32_t cnt)
{
  Main<PassOrder::ByteAlign>(a, b, n, dst, cnt);
}

void CrossCorrDirectHead_Sse2(const float * x, const float * y, int32_t m, float * dEnd, int32_t cnt)
{
  Head<PassOrder::Short>(x, y, m, dEnd, cnt);
}

void CrossCorrDirectHead_Sse3(const float * x, const float * y, int32_t m, float * dEnd, int32_t cnt)
{
  Head<PassOrder::Paired>(x, y, m, dEnd, cnt);
}

void CrossCorrDirectHead_Ssse3(const float * x, const float * y, int32_t m, float * dEnd, int32_t cnt)
{
  Head<PassOrder::ByteAlign>(x, y, m, dEnd, cnt);
}

void CrossCorrDirectMidSrc2Longer_Sse2(const float * p, const float * q, int32_t taps, float * dst, int32_t cnt)
{
  MidSrc2Longer<MidForm::Shuffle>(p, q, taps, dst, cnt);
}

void CrossCorrDirectMidSrc2Longer_Ssse3(const float * p, const float * q, int32_t taps, float * dst, int32_t cnt)
{
  MidSrc2Longer<MidForm::ByteAlign>(p, q, taps, dst, cnt);
}

void CrossCorrDirectMidSrc1Longer_Sse2(const float * p, const float * q, int32_t taps, float * dst, int32_t cnt)
{
  MidSrc1Longer<MidForm::Shuffle>(p, q, taps, dst, cnt);
}

void CrossCorrDirectMidSrc1Longer_Ssse3(const float * p, const float * q, int32_t taps, float * dst, int32_t cnt)
{
  MidSrc1Longer<MidForm::ByteAlign>(p, q, taps, dst, cnt);
}

} // extern "C"
