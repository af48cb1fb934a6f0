// The region kernels of the direct cross-correlation for doubles, complex
// floats, complex doubles and 16-bit integers with float results. Nothing in
// the engine calls them. The destination is the accumulator: cleared, then
// each step of taps adds its products, in the element's precision, to every
// output whose range holds them. The trailing and leading kernels take short
// cases whole in double (or exact integer) sums; outputs before the first
// 16-byte boundary are computed whole first. No kernel reads or writes an
// element outside the ranges it is given.
#include "codec-engine/correlation/cross_correlation.h"

#include "codec-engine/core/lanes.h"

namespace engine::ENGINE_LEVEL {
namespace {

enum class Region
{
  Main,            // dst[i] = sum over j < n - i of A[i + j] conj(B[j])
  Head,            // dEnd[-i] = sum over j < m - i of conj(X[i + j]) Y[j]
  MidSrc2Longer,   // dst[i] = sum over j < L of P[i + j] conj(Q[j])
  MidSrc1Longer    // dst[i] = sum over j < L of conj(P[j - i]) Q[j]
};

template <class T>
struct Value
{
  T re;
  T im;
};

// An element type: its input and output scalars, parts per element (1 real,
// 2 complex) and taps per accumulation step.
template <class Input, class Output, int elementParts, int taps>
struct ElementType
{
  typedef Input In;
  typedef Output Out;
  static constexpr int parts = elementParts;
  static constexpr int step = taps;
};

typedef ElementType<double, double, 1, 4> F64;
typedef ElementType<float, float, 2, 2> ComplexF32;
typedef ElementType<double, double, 2, 2> ComplexF64;
typedef ElementType<int16_t, float, 1, 4> I16ToF32;

template <class Type, bool conjugateFixed, class T>
Value<T> Product(const typename Type::In * s, const typename Type::In * f)
{
  if constexpr (Type::parts == 1) {
    return { T(s[0]) * T(f[0]), T(0) };
  } else if constexpr (conjugateFixed) {
    return { T(s[0]) * T(f[0]) + T(s[1]) * T(f[1]), T(s[1]) * T(f[0]) - T(s[0]) * T(f[1]) };
  } else {
    return { T(s[0]) * T(f[0]) + T(s[1]) * T(f[1]), T(s[0]) * T(f[1]) - T(s[1]) * T(f[0]) };
  }
}

template <Region region, class Type>
struct Kernel
{
  typedef typename Type::In In;
  typedef typename Type::Out Out;
  static constexpr bool shrinking = region == Region::Main || region == Region::Head;
  static constexpr bool conjugateFixed = region == Region::Main || region == Region::MidSrc2Longer;

  const In * sliding;
  const In * fixed;
  int32_t taps;
  Out * out;

  int32_t TapsOf(int32_t i) const { return shrinking ? taps - i : taps; }
  const In * SlidingAt(int32_t i, int32_t j) const
  {
    return sliding + Type::parts * (region == Region::MidSrc1Longer ? j - i : i + j);
  }
  Out * OutputAt(int32_t i) const { return out + Type::parts * (region == Region::Head ? -i : i); }
  template <class T>
  Value<T> ProductAt(int32_t i, int32_t j) const
  {
    return Product<Type, conjugateFixed, T>(SlidingAt(i, j), fixed + Type::parts * j);
  }

  void Add(int32_t i, Value<Out> v) const
  {
    Out * o = OutputAt(i);
    o[0] = o[0] + v.re;
    if constexpr (Type::parts == 2)
      o[1] = o[1] + v.im;
  }

  // The taps j0 .. j1 - 1 of output i in the element's precision; 16-bit
  // taps in pairs from the start of the fixed input, each pair summed
  // exactly and rounded once.
  Value<Out> StepSum(int32_t i, int32_t j0, int32_t j1) const
  {
    if constexpr (Type::parts == 1 && sizeof(In) == 2) {
      float sum = 0.0f;
      for (int32_t j = j0; j < j1; j += 2) {   // j0 is even
        int64_t pair = int64_t(*SlidingAt(i, j)) * fixed[j];
        if (j + 1 < j1)
          pair += int64_t(*SlidingAt(i, j + 1)) * fixed[j + 1];
        sum = sum + float(pair);
      }
      return { sum, 0.0f };
    } else {
      Value<Out> sum = ProductAt<Out>(i, j0);
      for (int32_t j = j0 + 1; j < j1; ++j) {
        const Value<Out> p = ProductAt<Out>(i, j);
        sum = { sum.re + p.re, sum.im + p.im };
      }
      return sum;
    }
  }

  // Output i whole: in steps of the element's precision, or (exact) as a
  // double or integer sum rounded once.
  void Whole(int32_t i, bool exact) const
  {
    const int32_t terms = TapsOf(i);
    Out * o = OutputAt(i);
    if (!exact) {
      for (int32_t j = 0; j < terms; j += Type::step)
        Add(i, StepSum(i, j, j + Type::step < terms ? j + Type::step : terms));
      return;
    }
    if constexpr (Type::parts == 1 && sizeof(In) == 2) {
      int64_t sum = 0;
      for (int32_t j = 0; j < terms; ++j)
        sum += int64_t(*SlidingAt(i, j)) * fixed[j];
      o[0] = float(sum);
    } else {
      Value<double> sum = { 0.0, 0.0 };
      for (int32_t j = 0; j < terms; ++j) {
        const Value<double> p = ProductAt<double>(i, j);
        sum = { sum.re + p.re, sum.im + p.im };
      }
      o[0] = Out(sum.re);
      if constexpr (Type::parts == 2)
        o[1] = Out(sum.im);
    }
  }

  static bool OnBoundary(const void * p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

  // minTaps, minCount: below either the trailing and leading kernels take
  // every output whole and exact. leading: outputs before the first 16-byte
  // boundary computed whole first.
  void Run(int32_t cnt, int32_t minTaps, int32_t minCount, bool leading) const
  {
    for (int32_t i = 0; i < cnt; ++i) {
      Out * o = OutputAt(i);
      for (int p = 0; p < Type::parts; ++p)
        o[p] = Out(0);
    }
    int32_t lo = 0, hi = cnt;
    auto direct = [&] {
      if (!shrinking || (taps - lo >= minTaps && hi - lo >= minCount))
        return false;
      for (int32_t i = lo; i < hi; ++i)
        Whole(i, true);
      return true;
    };
    if (direct())
      return;
    if (leading) {
      if (region == Region::MidSrc1Longer) {
        while (lo < hi && !OnBoundary(OutputAt(hi - 1) + Type::parts))
          Whole(--hi, false);
      } else {
        auto boundaryOf = [&](int32_t i) { return region == Region::Head ? OutputAt(i) + Type::parts : OutputAt(i); };
        while (lo < hi && !OnBoundary(boundaryOf(lo))) {
          Whole(lo++, false);
          if (direct())
            return;
        }
      }
    }
    for (int32_t j0 = 0; j0 < taps; j0 += Type::step)
      for (int32_t i = lo; i < hi; ++i) {
        const int32_t terms = TapsOf(i);
        if (j0 < terms)
          Add(i, StepSum(i, j0, j0 + Type::step < terms ? j0 + Type::step : terms));
      }
  }
};

template <Region region, class Type>
void Correlate(const typename Type::In * sliding, const typename Type::In * fixed, int32_t taps,
               typename Type::Out * out, int32_t cnt, int32_t minTaps, int32_t minCount, bool leading)
{
  Kernel<region, Type>{ sliding, fixed, taps, out }.Run(cnt, minTaps, minCount, leading);
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

// The thresholds of the direct path (taps, outputs) and whether the
// kernel computes leading outputs, per member.
#define CORRELATION_KERNEL(name, region, type, minTaps, minCount, leading) \
  void name(const type::In * sliding, const type::In * fixed, int32_t taps, type::Out * out, int32_t cnt) \
  { \
    Correlate<Region::region, type>(sliding, fixed, taps, out, cnt, minTaps, minCount, leading); \
  }

extern "C" {

CORRELATION_KERNEL(CrossCorrDirectMainF64_Sse2, Main, F64, 7, 4, true)
CORRELATION_KERNEL(CrossCorrDirectHeadF64_Sse2, Head, F64, 7, 4, true)
CORRELATION_KERNEL(CrossCorrDirectMidSrc2LongerF64_Sse2, MidSrc2Longer, F64, 0, 0, true)
CORRELATION_KERNEL(CrossCorrDirectMidSrc1LongerF64_Sse2, MidSrc1Longer, F64, 0, 0, true)
CORRELATION_KERNEL(CrossCorrDirectMainComplexF32_Sse2, Main, ComplexF32, 3, 3, false)
CORRELATION_KERNEL(CrossCorrDirectMainComplexF32_Sse3, Main, ComplexF32, 4, 4, true)
CORRELATION_KERNEL(CrossCorrDirectHeadComplexF32_Sse2, Head, ComplexF32, 3, 3, false)
CORRELATION_KERNEL(CrossCorrDirectHeadComplexF32_Sse3, Head, ComplexF32, 4, 4, true)
CORRELATION_KERNEL(CrossCorrDirectMidSrc2LongerComplexF32_Sse2, MidSrc2Longer, ComplexF32, 0, 0, false)
CORRELATION_KERNEL(CrossCorrDirectMidSrc1LongerComplexF32_Sse2, MidSrc1Longer, ComplexF32, 0, 0, false)
CORRELATION_KERNEL(CrossCorrDirectMainComplexF64_Sse2, Main, ComplexF64, 3, 3, false)
CORRELATION_KERNEL(CrossCorrDirectHeadComplexF64_Sse2, Head, ComplexF64, 3, 3, false)
CORRELATION_KERNEL(CrossCorrDirectMidSrc2LongerComplexF64_Sse2, MidSrc2Longer, ComplexF64, 0, 0, false)
CORRELATION_KERNEL(CrossCorrDirectMidSrc1LongerComplexF64_Sse2, MidSrc1Longer, ComplexF64, 0, 0, false)
CORRELATION_KERNEL(CrossCorrDirectMainI16ToF32_Sse2, Main, I16ToF32, 7, 6, true)
CORRELATION_KERNEL(CrossCorrDirectHeadI16ToF32_Sse2, Head, I16ToF32, 7, 6, true)
CORRELATION_KERNEL(CrossCorrDirectMidSrc2LongerI16ToF32_Sse2, MidSrc2Longer, I16ToF32, 0, 0, true)
CORRELATION_KERNEL(CrossCorrDirectMidSrc1LongerI16ToF32_Sse2, MidSrc1Longer, I16ToF32, 0, 0, true)

} // extern "C"
