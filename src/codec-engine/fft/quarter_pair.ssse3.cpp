// The quarter-pair transforms and the final radix-4 passes of slots 3 to 5,
// on the radix passes of the complex transforms.
#include "codec-engine/fft/quarter_pair.h"

#include "codec-engine/fft/complex_passes.h"

namespace engine::ENGINE_LEVEL::fft {
namespace {

// The source pair x[e], x[e + 1] as (x[e].re, x[e].im, x[e+1].re, x[e+1].im).
template <bool aligned>
struct InterleavedPairs
{
  const float * src;

  F32x4 Pair(int32_t e) const { return LoadPair<aligned>(src + 2 * e); }
};

struct SplitPairSource
{
  const float * re;
  const float * im;

  F32x4 Pair(int32_t e) const
  {
    return F32x4{ LoadScalar<float>(re + e), LoadScalar<float>(im + e), LoadScalar<float>(re + e + 1),
                  LoadScalar<float>(im + e + 1) };
  }
};

// The bit-reversed gather with the first two radix-2 stages: block q of U
// (and block a/4 + q of V) is the 4-point transform of u[r + j a/4] =
// x[4r + j a], j = 0 .. 3, r the reversal of q; two blocks of each half per
// step.
template <bool inverse, class Source>
void FirstPass(Source source, float * work, int32_t a, const int32_t * bt)
{
  const int32_t quarter = a / 4;
  for (int32_t q = 0; q < quarter; q += 2) {
    const int32_t r0 = q == 0 ? 0 : bt[q] / 2, r1 = bt[q + 1] / 2;
    Cv u[4];
    #pragma GCC unroll 4
    for (int p = 0; p < 4; ++p)
      u[p] = SplitPairs(source.Pair(4 * r0 + p * a), source.Pair(4 * r1 + p * a));
    Cv row[4];
    FourPointRows<inverse>(u, row);
    StoreBlock(work + 8 * q, row[0]);
    StoreBlock(work + 8 * (quarter + q), row[1]);
    StoreBlock(work + 8 * (q + 1), row[2]);
    StoreBlock(work + 8 * (quarter + q + 1), row[3]);
  }
}

// The radix-4 passes of group sizes 16 .. below a over both halves (those up
// to 1024 in blocks of 2048 elements when a > 1024), then the final pass of
// each half into dst: radix-4 when a is a power of 4, else radix-2.
template <bool inverse>
void Passes(float * work, float * dst, int32_t a, const float * table)
{
  const int32_t block = 2048;
  int32_t g = 16;
  if (a > 1024) {
    const float * t = table;
    for (int32_t start = 0; start < 2 * a; start += block) {
      t = table;
      for (int32_t size = 16; size <= 1024; size *= 4)
        t = Radix4Pass<inverse>(work + 2 * start, block, size, t);
    }
    table = t;
    g = 4096;
  }
  for (; g < a; g *= 4)
    table = Radix4Pass<inverse>(work, 2 * a, g, table);
  const bool aligned = ((uintptr_t)dst & 15) == 0;
  for (int32_t h = 0; h < 2; ++h) {
    const float * half = work + 2 * a * h;
    float * out = dst + 2 * a * h;
    if (g == a)
      aligned ? FinalRadix4<inverse>(half, ArraySink<false, true>{ out }, a, table)
              : FinalRadix4<inverse>(half, ArraySink<false, false>{ out }, a, table);
    else
      aligned ? FinalRadix2<inverse>(half, ArraySink<false, true>{ out }, a, table)
              : FinalRadix2<inverse>(half, ArraySink<false, false>{ out }, a, table);
  }
}

template <bool inverse>
void CplxQuarterPair(const float * src, float * dst, int32_t a, const float * tw, const int32_t * bt, float * work)
{
  assert(PowerOfTwoAtLeast(a, 32) && (dst == src || Disjoint(dst, 16 * a, src, 32 * a)));
  float * const w = dst != src && ((uintptr_t)dst & 15) == 0 ? dst : work;
  if (((uintptr_t)src & 15) == 0)
    FirstPass<inverse>(InterleavedPairs<true>{ src }, w, a, bt);
  else
    FirstPass<inverse>(InterleavedPairs<false>{ src }, w, a, bt);
  Passes<inverse>(w, dst, a, tw);
}

template <bool inverse>
void SplitQuarterPair(const float * srcRe, const float * srcIm, float * dst, int32_t a, const float * tw,
                      const int32_t * bt)
{
  assert(PowerOfTwoAtLeast(a, 32) && Disjoint(dst, 16 * a, srcRe, 16 * a) && Disjoint(dst, 16 * a, srcIm, 16 * a));
  FirstPass<inverse>(SplitPairSource{ srcRe, srcIm }, dst, a, bt);
  Passes<inverse>(dst, dst, a, tw);
}

// Outputs of one group of the final pass: X[k + q stride] for the group's
// four k, interleaved or split.
template <bool aligned>
struct InterleavedQuarters
{
  float * dst;

  void Group(int32_t k, int32_t stride, const Cv y[4]) const
  {
    #pragma GCC unroll 4
    for (int q = 0; q < 4; ++q)
      StoreInterleaved<aligned>(dst + 2 * (q * stride + k), y[q]);
  }
};

template <bool aligned>
struct SplitQuarters
{
  float * re;
  float * im;

  void Group(int32_t k, int32_t stride, const Cv y[4]) const
  {
    #pragma GCC unroll 4
    for (int q = 0; q < 4; ++q)
      SplitSink<aligned>{ re + q * stride, im + q * stride }.Block(k / 4, y[q]);
  }
};

// The last radix-4 pass from the quarters Y0 .. Y3 (natural order) of src,
// four butterflies per group, at least one group. With park (the
// misaligned interleaved store path, park being src), x0.re - y2.re (the
// butterfly's t1.re) is left in quarter 0's real parts.
template <bool inverse, class Sink>
void FinalFromQuarters(const float * src, float * park, int32_t stride, int32_t count, const float * tw, Sink sink)
{
  for (int32_t g = 0;; ++g) {
    const float * x0 = src + 8 * g;
    Cv e[4] = { LoadBlock(x0), LoadBlock(x0 + 4 * stride), LoadBlock(x0 + 2 * stride), LoadBlock(x0 + 6 * stride) };
    const float * record = tw + 24 * g;
    if (park)
      Store(park + 8 * g, e[0].re - Times<inverse>(e[1], Load<F32x4>(record + 8), Load<F32x4>(record + 12)).re);
    Radix4Blocks<inverse>(e, record);
    sink.Group(4 * g, stride, e);
    count -= 4;
    if (count <= 0)
      break;
  }
}

template <bool inverse>
void FinalCplx(float * src, float * dst, int32_t stride, int32_t count, const float * tw)
{
  if (((uintptr_t)dst & 15) == 0)
    FinalFromQuarters<inverse>(src, nullptr, stride, count, tw, InterleavedQuarters<true>{ dst });
  else
    FinalFromQuarters<inverse>(src, src, stride, count, tw, InterleavedQuarters<false>{ dst });
}

template <bool inverse>
void FinalSplit(const float * src, float * dstRe, float * dstIm, int32_t stride, int32_t count, const float * tw)
{
  if ((((uintptr_t)dstRe | (uintptr_t)dstIm) & 15) == 0)
    FinalFromQuarters<inverse>(src, nullptr, stride, count, tw, SplitQuarters<true>{ dstRe, dstIm });
  else
    FinalFromQuarters<inverse>(src, nullptr, stride, count, tw, SplitQuarters<false>{ dstRe, dstIm });
}

} // namespace
} // namespace engine::ENGINE_LEVEL::fft

using namespace engine::ENGINE_LEVEL::fft;

extern "C" {

void FftCplxForwardQuarterPair_Ssse3(const float * src, float * dst, int32_t a, const float * tw, const int32_t * bt,
                                     float * work)
{
  CplxQuarterPair<false>(src, dst, a, tw, bt, work);
}

void FftCplxInverseQuarterPair_Ssse3(const float * src, float * dst, int32_t a, const float * tw, const int32_t * bt,
                                     float * work)
{
  CplxQuarterPair<true>(src, dst, a, tw, bt, work);
}

void FftSplitForwardQuarterPair_Ssse3(const float * srcRe, const float * srcIm, float * dst, int32_t a,
                                      const float * tw, const int32_t * bt)
{
  SplitQuarterPair<false>(srcRe, srcIm, dst, a, tw, bt);
}

void FftSplitInverseQuarterPair_Ssse3(const float * srcRe, const float * srcIm, float * dst, int32_t a,
                                      const float * tw, const int32_t * bt)
{
  SplitQuarterPair<true>(srcRe, srcIm, dst, a, tw, bt);
}

void FftRadix4ForwardFinalCplx_Ssse3(float * src, float * dst, int32_t stride, int32_t count, const float * tw)
{
  FinalCplx<false>(src, dst, stride, count, tw);
}

void FftRadix4InverseFinalCplx_Ssse3(float * src, float * dst, int32_t stride, int32_t count, const float * tw)
{
  FinalCplx<true>(src, dst, stride, count, tw);
}

void FftRadix4ForwardFinalSplit_Ssse3(const float * src, float * dstRe, float * dstIm, int32_t stride, int32_t count,
                                      const float * tw)
{
  FinalSplit<false>(src, dstRe, dstIm, stride, count, tw);
}

void FftRadix4InverseFinalSplit_Ssse3(const float * src, float * dstRe, float * dstIm, int32_t stride, int32_t count,
                                      const float * tw)
{
  FinalSplit<true>(src, dstRe, dstIm, stride, count, tw);
}

} // extern "C"
