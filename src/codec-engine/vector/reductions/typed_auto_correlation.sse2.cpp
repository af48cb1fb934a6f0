// The direct auto-correlations of complex, 16-bit and double vectors. Each
// lag's sum runs through the source in blocks (two complex values or four
// real ones) in ascending order and closes with the final block. Where all
// of a block's products are present and the lag lies below the inner-lag
// limit E, the block adds them in its copy's fixed order; elsewhere (the
// block ends, the final block) the present products follow one another.
#include "codec-engine/vector/reductions/auto_correlation.h"

#include "codec-engine/core/lanes.h"

namespace engine::ENGINE_LEVEL {
namespace {

template <class T>
struct Complex
{
  T re, im;
};

template <class T>
inline Complex<T> operator+(Complex<T> a, Complex<T> b)
{
  return { a.re + b.re, a.im + b.im };
}

inline bool Aligned16(const void * p)
{
  return reinterpret_cast<uintptr_t>(p) % 16 == 0;
}

// The sweep shared by every element type: blocks of Form::block sources,
// a final block of `last` sources, the inner-lag limit E as the lag count
// rounded down to a block when at least a block of sources lies past it.
template <class Form>
void SweepBlocks(const Form & form, int32_t n, int32_t m, int32_t last)
{
  const int32_t block = Form::block;
  const int32_t f = n - last;
  const int32_t e = n - m >= block ? m / block * block : f;
  for (int32_t lag = 0; lag < m; ++lag) {
    typename Form::Sum acc{};
    for (int32_t b = 0; b < f; b += block) {
      if (lag < e && lag < f - b) {
        acc = form.Full(b, lag, acc);
      } else {
        for (int32_t j = b; j < b + block && j + lag < n; ++j)
          acc = form.Add(j, lag, acc);
      }
    }
    for (int32_t j = f; j + lag < n; ++j)
      acc = form.Add(j, lag, acc);
    form.Store(lag, acc);
  }
}

// Complex sources: the term of source j for a lag is x[j + L] conj(x[j]).
enum class ComplexForm
{
  Pairs,            // SSE3-level copies: each part of a term rounded once
  SplitAligned,     // SSE2 copies, src and dst on 16 bytes
  SplitUnaligned
};

template <class T, ComplexForm form>
struct ComplexLags
{
  static const int32_t block = 2;
  typedef Complex<T> Sum;
  const T * x;
  T * dst;

  // (s.re x.re, s.im x.re) and (s.im x.im, -s.re x.im).
  Sum C(int32_t j, int32_t lag) const
  {
    return { x[2 * (j + lag)] * x[2 * j], x[2 * (j + lag) + 1] * x[2 * j] };
  }
  Sum D(int32_t j, int32_t lag) const
  {
    return { x[2 * (j + lag) + 1] * x[2 * j + 1], -(x[2 * (j + lag)] * x[2 * j + 1]) };
  }
  Sum Term(int32_t j, int32_t lag) const
  {
    const Sum c = C(j, lag), d = D(j, lag);
    return { c.re + d.re, c.im + d.im };
  }

  Sum Full(int32_t b, int32_t lag, Sum acc) const
  {
    if constexpr (form == ComplexForm::Pairs)
      return (Term(b, lag) + acc) + Term(b + 1, lag);
    else if constexpr (form == ComplexForm::SplitAligned)
      return ((C(b + 1, lag) + D(b, lag)) + D(b + 1, lag)) + (C(b, lag) + acc);
    else
      return (((C(b, lag) + C(b + 1, lag)) + D(b, lag)) + D(b + 1, lag)) + acc;
  }
  Sum Add(int32_t j, int32_t lag, Sum acc) const
  {
    if constexpr (form == ComplexForm::Pairs)
      return acc + Term(j, lag);
    else
      return (acc + C(j, lag)) + D(j, lag);
  }
  void Store(int32_t lag, Sum sum) const
  {
    dst[2 * lag] = sum.re;
    dst[2 * lag + 1] = sum.im;
  }
};

// Short cases: every part summed in double in ascending j, rounded once.
template <class T>
void ComplexScalarRoute(const T * x, int32_t n, T * dst, int32_t m)
{
  for (int32_t lag = 0; lag < m; ++lag) {
    double re = 0.0, im = 0.0;
    for (int32_t j = 0; j + lag < n; ++j) {
      const double sr = x[2 * (j + lag)], si = x[2 * (j + lag) + 1], xr = x[2 * j], xi = x[2 * j + 1];
      re += sr * xr;
      re += si * xi;
      im += xr * si;
      im -= xi * sr;
    }
    dst[2 * lag] = static_cast<T>(re);
    dst[2 * lag + 1] = static_cast<T>(im);
  }
}

template <class T, bool pairs>
void ComplexDirect(const T * x, int32_t n, T * dst, int32_t m)
{
  for (int32_t k = 0; k < 2 * m; ++k)
    dst[k] = 0;
  if (n < 3 || m < 3) {
    ComplexScalarRoute(x, n, dst, m);
    return;
  }
  const int32_t last = (n - 1) % 2 + 1;
  if (pairs)
    SweepBlocks(ComplexLags<T, ComplexForm::Pairs>{ x, dst }, n, m, last);
  else if (Aligned16(x) && Aligned16(dst))
    SweepBlocks(ComplexLags<T, ComplexForm::SplitAligned>{ x, dst }, n, m, last);
  else
    SweepBlocks(ComplexLags<T, ComplexForm::SplitUnaligned>{ x, dst }, n, m, last);
}

// 16-bit sources, float lags: pairs of products summed exactly in 32 bits
// (two products of -32768 wrap to INT32_MIN), each pair then rounded to a
// float.
struct WordLags
{
  static const int32_t block = 4;
  typedef float Sum;
  const int16_t * x;
  float * dst;

  int32_t Product(int32_t j, int32_t lag) const { return int32_t(x[j]) * x[j + lag]; }
  float PairSum(int32_t j, int32_t lag) const
  {
    return static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(Product(j, lag)) +
                                                   static_cast<uint32_t>(Product(j + 1, lag))));
  }
  Sum Full(int32_t b, int32_t lag, Sum acc) const { return (acc + PairSum(b, lag)) + PairSum(b + 2, lag); }
  Sum Add(int32_t j, int32_t lag, Sum acc) const { return acc + static_cast<float>(Product(j, lag)); }
  void Store(int32_t lag, Sum sum) const { dst[lag] = sum; }
};

template <bool aligned>
struct DoubleLags
{
  static const int32_t block = 4;
  typedef double Sum;
  const double * x;
  double * dst;

  double P(int32_t j, int32_t lag) const { return x[j] * x[j + lag]; }
  Sum Full(int32_t b, int32_t lag, Sum acc) const
  {
    const double p0 = P(b, lag), p1 = P(b + 1, lag), p2 = P(b + 2, lag), p3 = P(b + 3, lag);
    if constexpr (aligned)
      return ((p1 + p2) + p3) + (p0 + acc);
    else
      return ((p2 + p3) + (p0 + p1)) + acc;
  }
  Sum Add(int32_t j, int32_t lag, Sum acc) const { return acc + P(j, lag); }
  void Store(int32_t lag, Sum sum) const { dst[lag] = sum; }
};

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

void AutoCorrCplxF32Direct_Sse2(const float * src, int32_t srcLen, float * dst, int32_t lagCount)
{
  ComplexDirect<float, false>(src, srcLen, dst, lagCount);
}

void AutoCorrCplxF32Direct_Sse3(const float * src, int32_t srcLen, float * dst, int32_t lagCount)
{
  ComplexDirect<float, true>(src, srcLen, dst, lagCount);
}

void AutoCorrCplxF64Direct_Sse2(const double * src, int32_t srcLen, double * dst, int32_t lagCount)
{
  ComplexDirect<double, false>(src, srcLen, dst, lagCount);
}

void AutoCorrCplxF64Direct_Sse3(const double * src, int32_t srcLen, double * dst, int32_t lagCount)
{
  ComplexDirect<double, true>(src, srcLen, dst, lagCount);
}

void AutoCorrI16ToF32Direct_Sse2(const int16_t * src, int32_t srcLen, float * dst, int32_t lagCount)
{
  if (srcLen < 7 || lagCount < 6) {
    for (int32_t lag = 0; lag < lagCount; ++lag) {
      double sum = 0.0;
      for (int32_t j = 0; j + lag < srcLen; ++j)
        sum += int32_t(src[j]) * src[j + lag];
      dst[lag] = static_cast<float>(sum);
    }
    return;
  }
  SweepBlocks(WordLags{ src, dst }, srcLen, lagCount, (srcLen - 3) % 4 + 3);
}

void AutoCorrF64Direct_Sse2(const double * src, int32_t srcLen, double * dst, int32_t lagCount)
{
  if (srcLen < 7 || lagCount < 4) {
    for (int32_t lag = 0; lag < lagCount; ++lag) {
      double sum = 0.0;
      for (int32_t j = 0; j + lag < srcLen; ++j)
        sum += src[j] * src[j + lag];
      dst[lag] = sum;
    }
    return;
  }
  const int32_t last = (srcLen - 3) % 4 + 3;
  if (Aligned16(src) && Aligned16(dst))
    SweepBlocks(DoubleLags<true>{ src, dst }, srcLen, lagCount, last);
  else
    SweepBlocks(DoubleLags<false>{ src, dst }, srcLen, lagCount, last);
}

} // extern "C"
