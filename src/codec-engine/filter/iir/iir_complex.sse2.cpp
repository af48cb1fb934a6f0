// Complex IIR working routines of slots 1 to 5, over complex floats and over
// complex 16-bit samples with scaled 16-bit results: the transposed-form
// step of any order, the section cascade step and the two block halves. One
// SSE2 routine serves every slot.
//
// A complex coefficient c enters as two rows: (c.re, c.im) times u.re and
// (-c.im, c.re) times u.im give c u; four floats hold the rows of two
// outputs side by side.
#include "codec-engine/filter/iir/iir_cores.h"

#include "codec-engine/filter/iir/iir_order_n.h"

namespace engine::ENGINE_LEVEL {
namespace {

// From order 4 the step reads its table, from five sections the cascade.
const int32_t stepTableOrder = 4;
const int32_t stepTableSections = 5;

IirCplxF32 ToFloat(IirCplxI16 x)
{
  return IirCplxF32{ static_cast<float>(x.re), static_cast<float>(x.im) };
}

IirCplxI16 ToI16(IirCplxF32 y, float factor)
{
  const I32x4 r = ToI16Range(F32x4{ y.re, y.im, 0.0f, 0.0f } * factor);
  return IirCplxI16{ static_cast<int16_t>(r[0]), static_cast<int16_t>(r[1]) };
}

// b x, part by part: (b.re x.re + b.im (-x.im), b.re x.im + b.im x.re).
inline float ProductRe(IirCplxF32 b, IirCplxF32 x)
{
  return b.re * x.re + b.im * -x.im;
}

inline float ProductIm(IirCplxF32 b, IirCplxF32 x)
{
  return b.re * x.im + b.im * x.re;
}

// The two complex values (a, b) as four lanes.
inline F32x4 Pair(IirCplxF32 a, IirCplxF32 b)
{
  return F32x4{ a.re, a.im, b.re, b.im };
}

inline F32x4 SwapParts(F32x4 v)
{
  return __builtin_shufflevector(v, v, 1, 0, 3, 2);
}

IirCplxF32 OrderNStep(IirCplxF32 x, IirState * state)
{
  const int32_t n = state->order;
  const IirCplxF32 * b = reinterpret_cast<const IirCplxF32 *>(state->taps);
  const IirCplxF32 * a = b + n;   // a[j], j = 1 .. n
  IirCplxF32 * d = reinterpret_cast<IirCplxF32 *>(state->delayLine);
  if (n == 0)
    return IirCplxF32{ ProductRe(b[0], x), ProductIm(b[0], x) };
  if (n < stepTableOrder) {
    const IirCplxF32 y = { ProductRe(b[0], x) + d[0].re, ProductIm(b[0], x) + d[0].im };
    for (int32_t k = 0; k < n; ++k) {
      d[k].re = (ProductRe(b[k + 1], x) - ProductRe(a[k + 1], y)) + d[k + 1].re;
      d[k].im = (ProductIm(b[k + 1], x) - ProductIm(a[k + 1], y)) + d[k + 1].im;
    }
    return y;
  }
  const float * t = state->sectionTaps;
  const IirCplxF32 y = { (d[0].re + t[0] * x.re) + t[2] * x.im, (d[0].im + t[1] * x.im) + t[3] * x.re };
  const F32x4 xLanes = Pair(x, x);
  const F32x4 xSwapped = SwapParts(xLanes);
  const F32x4 yRe = Broadcast(y.re), yIm = Broadcast(y.im);
  for (int32_t k = 0; k < n; k += 2) {
    const float * rows = t + 4 + 8 * k;
    const F32x4 terms = (Load<F32x4>(rows) * xLanes + Load<F32x4>(rows + 4) * xSwapped) +
                        (Load<F32x4>(rows + 8) * yRe + Load<F32x4>(rows + 12) * yIm);
    if (k + 1 == n) {
      d[k] = IirCplxF32{ terms[0], terms[1] };   // d[n] is 0: nothing to add
    } else {
      const F32x4 next = terms + LoadUnaligned<F32x4>(d + k + 1);
      StoreUnaligned(d + k, next);
    }
  }
  return y;
}

IirCplxF32 BiquadStep(IirCplxF32 u, IirState * state)
{
  const int32_t m = state->sectionCount;
  IirCplxF32 * d = reinterpret_cast<IirCplxF32 *>(state->delayLine);
  if (m < stepTableSections) {
    const IirCplxF32 * t = reinterpret_cast<const IirCplxF32 *>(state->taps);
    for (int32_t s = 0; s < m; ++s, t += 5, d += 2) {
      const IirCplxF32 y = { ProductRe(t[0], u) + d[0].re, ProductIm(t[0], u) + d[0].im };
      d[0] = IirCplxF32{ (ProductRe(t[1], u) + d[1].re) - ProductRe(t[3], y),
                         (ProductIm(t[1], u) + d[1].im) - ProductIm(t[3], y) };
      d[1] = IirCplxF32{ ProductRe(t[2], u) - ProductRe(t[4], y), ProductIm(t[2], u) - ProductIm(t[4], y) };
      u = y;
    }
    return u;
  }
  const float * t = state->sectionTaps;
  for (int32_t s = 0; s < m; ++s, t += 20, d += 2) {
    const F32x4 first = Load<F32x4>(t);
    const IirCplxF32 y = { (first[0] * u.re + first[2] * u.im) + d[0].re,
                           (first[1] * u.re + first[3] * u.im) + d[0].im };
    const F32x4 terms = Pair(d[1], IirCplxF32{ 0.0f, 0.0f }) +
                        (Load<F32x4>(t + 4) * Broadcast(u.re) + Load<F32x4>(t + 8) * Broadcast(u.im));
    StoreUnaligned(d, terms + (Load<F32x4>(t + 12) * Broadcast(y.re) + Load<F32x4>(t + 16) * Broadcast(y.im)));
    u = y;
  }
  return u;
}

// Two complex samples from any address as four float lanes; one sample with
// the upper lanes clear.
inline F32x4 LoadTwo(const IirCplxF32 * p)
{
  return LoadUnaligned<F32x4>(p);
}

inline F32x4 LoadTwo(const IirCplxI16 * p)
{
  return LoadFour(&p->re);
}

inline F32x4 LoadOne(const IirCplxF32 * p)
{
  return F32x4{ p->re, p->im, 0.0f, 0.0f };
}

inline F32x4 LoadOne(const IirCplxI16 * p)
{
  return F32x4{ static_cast<float>(p->re), static_cast<float>(p->im), 0.0f, 0.0f };
}

// dst[k] = sum of bj src[k + n - j], j = 0 .. n, two outputs per step: the
// taps oldest first in groups of four, each group's real-row products as
// (p1 + p2) + (p3 + p4) into the running sum, then its imaginary-row
// products the same way. A last single output is a plain running sum.
template <class Sample>
void CplxFeedForward(const Sample * src, IirCplxF32 * dst, int32_t count, const float * tapsBroadcast, int32_t n)
{
  auto rows = [&](int32_t j, int32_t part) { return Load<F32x4>(tapsBroadcast + 8 * j + 4 * part); };
  auto groupSum = [](const F32x4 * p, int32_t taps) {
    F32x4 sum = taps >= 2 ? p[0] + p[1] : p[0];
    if (taps == 3)
      sum = sum + p[2];
    else if (taps == 4)
      sum = sum + (p[2] + p[3]);
    return sum;
  };
  int32_t k = 0;
  for (; count - k >= 2; k += 2) {
    F32x4 sum{};
    for (int32_t j = n; j >= 0; j -= 4) {
      const int32_t taps = j >= 3 ? 4 : j + 1;
      F32x4 re[4], im[4];
      for (int32_t t = 0; t < taps; ++t) {
        const F32x4 x = LoadTwo(src + k + n - j + t);
        re[t] = rows(j - t, 0) * x;
        im[t] = rows(j - t, 1) * SwapParts(x);
      }
      sum = sum + groupSum(re, taps);
      sum = sum + groupSum(im, taps);
    }
    StoreUnaligned(dst + k, sum);
  }
  if (k < count) {
    F32x4 sum{};
    for (int32_t j = n; j >= 0; --j) {
      const F32x4 x = LoadOne(src + k + n - j);
      sum = (sum + rows(j, 0) * x) + rows(j, 1) * SwapParts(x);
    }
    dst[k] = IirCplxF32{ sum[0], sum[1] };
  }
}

struct CplxFloatOnly
{
  void Four(int32_t, F32x4, F32x4) const { }
  void One(int32_t, IirCplxF32) const { }
};

struct CplxScaledI16
{
  IirCplxI16 * dst;
  float factor;

  void Four(int32_t index, F32x4 first, F32x4 second) const
  {
    const I16x8 low = (I16x8)ToI16Range(first * factor);
    const I16x8 high = (I16x8)ToI16Range(second * factor);
    StoreUnaligned(dst + index, __builtin_shufflevector(low, high, 0, 2, 4, 6, 8, 10, 12, 14));
  }
  void One(int32_t index, IirCplxF32 y) const { dst[index] = ToI16(y, factor); }
};

// y[n + k] = v[k] + sum of c(j) y[n + k - j], four outputs per step by
// look-ahead through the block feedback matrix: block L - 1 holds the
// weights g(L, 0 .. 3) of the output L back, block n the impulse weights
// h(0 .. 3), each as the rows of outputs 0, 1 then of outputs 2, 3.
template <class Output>
void CplxFeedBack(const IirCplxF32 * v, IirCplxF32 * y, int32_t count, const float * blockFeedback, int32_t n,
                  Output output)
{
  auto block = [&](int32_t b, int32_t row) { return Load<F32x4>(blockFeedback + 16 * b + 4 * row); };
  auto through = [&](int32_t b, int32_t half, IirCplxF32 u) {
    return block(b, 2 * half) * Broadcast(u.re) + block(b, 2 * half + 1) * Broadcast(u.im);
  };
  int32_t k = 0;
  for (; count - k >= 4; k += 4) {
    IirCplxF32 * out = y + n + k;
    F32x4 first{}, second{};
    for (int32_t L = n; L >= 1; --L) {
      first = first + through(L - 1, 0, out[-L]);
      second = second + through(L - 1, 1, out[-L]);
    }
    first = (first + through(n, 0, v[k])) + Pair(IirCplxF32{ 0.0f, 0.0f }, v[k + 1]);
    second = (((second + through(n, 1, v[k])) + through(0, 0, v[k + 1])) + through(n, 0, v[k + 2])) +
             Pair(IirCplxF32{ 0.0f, 0.0f }, v[k + 3]);
    StoreUnaligned(out, first);
    StoreUnaligned(out + 2, second);
    output.Four(n + k, first, second);
  }
  for (; k < count; ++k) {
    IirCplxF32 * out = y + n + k;
    F32x4 sum{};
    for (int32_t L = n; L >= 1; --L)
      sum = sum + through(L - 1, 0, out[-L]);
    out[0] = IirCplxF32{ sum[0] + v[k].re, sum[1] + v[k].im };
    output.One(n + k, out[0]);
  }
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

void IirOrderNStepCplxF32_Sse2(IirCplxF32 x, IirCplxF32 * dst, IirState * state)
{
  *dst = OrderNStep(x, state);
}

void IirBiquadStepCplxF32_Sse2(IirCplxF32 x, IirCplxF32 * dst, IirState * state)
{
  *dst = BiquadStep(x, state);
}

void IirOrderNFeedForwardCplxF32_Sse2(const IirCplxF32 * src, IirCplxF32 * dst, int32_t count,
                                      const float * tapsBroadcast, int32_t order)
{
  CplxFeedForward(src, dst, count, tapsBroadcast, order);
}

void IirOrderNFeedBackCplxF32_Sse2(const IirCplxF32 * v, IirCplxF32 * y, int32_t count, const float * blockFeedback,
                                   int32_t order)
{
  CplxFeedBack(v, y, count, blockFeedback, order, CplxFloatOnly{});
}

void IirOrderNStepCplxI16_Sse2(IirCplxI16 x, IirCplxI16 * dst, IirState * state, int32_t s)
{
  *dst = ToI16(OrderNStep(ToFloat(x), state), ScaleFactorOf(s));
}

void IirOrderNStepCplxI16WithCplxF32_Sse2(IirCplxI16 x, IirCplxI16 * dst, IirCplxF32 * dstF, IirState * state,
                                          int32_t s)
{
  const IirCplxF32 y = OrderNStep(ToFloat(x), state);
  *dst = ToI16(y, ScaleFactorOf(s));
  *dstF = y;
}

void IirBiquadStepCplxI16_Sse2(IirCplxI16 x, IirCplxI16 * dst, IirState * state, int32_t s)
{
  *dst = ToI16(BiquadStep(ToFloat(x), state), ScaleFactorOf(s));
}

void IirOrderNFeedForwardCplxI16_Sse2(const IirCplxI16 * src, IirCplxF32 * dst, int32_t count,
                                      const float * tapsBroadcast, int32_t order)
{
  CplxFeedForward(src, dst, count, tapsBroadcast, order);
}

void IirOrderNFeedBackCplxI16_Sse2(const IirCplxF32 * v, IirCplxF32 * y, int32_t count, const float * blockFeedback,
                                   int32_t order, IirCplxI16 * dst16, int32_t s)
{
  CplxFeedBack(v, y, count, blockFeedback, order, CplxScaledI16{ dst16, ScaleFactorOf(s) });
}

} // extern "C"
