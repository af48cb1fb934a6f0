// The radix passes of the SIMD complex transforms, in the four-lane split
// layout: block b (32 bytes) holds elements 4b .. 4b+3 as four real parts,
// then four imaginary parts. One pass library serves the in-place transforms
// (input already bit-reversed) and the bit-reversed-load transforms, and every
// SIMD copy; the copies differ only in their Form. Level code: included by
// the SSE2-and-up sources of this directory.
#pragma once

#include "codec-engine/core/lanes.h"

#include <assert.h>
#include <stdint.h>

#if defined(__SSE2__)

namespace engine::ENGINE_LEVEL::fft {

// What sets one processor copy apart from the others, as a policy class:
//   sse2Stages   slot 1: 8-point first stage for odd orders (table layout B),
//                16-point first stage from 16384 elements (bit-reversed
//                load), no cache blocks
//   cacheBlock   elements per cache block, 0 for none
//   quadLoads    bit-reversed load: four elements per quarter (walk B) from an
//                aligned source of 2048 elements or more
//   readPartner  bit-reversed load: the second pair's start read from the
//                index table (walk C), not computed (walk A)
template <bool stages, int32_t block, bool quads, bool partner>
struct FormOf
{
  static constexpr bool sse2Stages = stages;
  static constexpr int32_t cacheBlock = block;
  static constexpr bool quadLoads = quads;
  static constexpr bool readPartner = partner;
};

typedef FormOf<true, 0, false, true> FormSse2;
typedef FormOf<false, 1024, false, true> FormSse3;
typedef FormOf<false, 2048, true, false> FormSsse3;

// The single-precision value one unit in the last place above the nearest
// one of sqrt(1/2): the 8-point constants of the SIMD modules.
constexpr float w8 = 0.70710683f;

// A complex value per lane (T = F32x4) or a single one (T = float). Every
// operation rounds to single precision in the order written.
template <class T>
struct Complex
{
  T re;
  T im;
};

template <class T>
inline Complex<T> operator+(Complex<T> a, Complex<T> b)
{
  return { a.re + b.re, a.im + b.im };
}

template <class T>
inline Complex<T> operator-(Complex<T> a, Complex<T> b)
{
  return { a.re - b.re, a.im - b.im };
}

// y times w (forward) or times the conjugate of w (inverse).
template <bool inverse, class T>
inline Complex<T> Times(Complex<T> y, T wr, T wi)
{
  if constexpr (inverse)
    return { y.re * wr + y.im * wi, y.im * wr - y.re * wi };
  else
    return { y.re * wr - y.im * wi, y.im * wr + y.re * wi };
}

// The radix-4 butterfly after its products: x0, then the products of the
// second, third and fourth quarters (the residue-2 sub-transform sits in the
// second quarter, the residue-1 one in the third).
template <bool inverse, class T>
inline void Butterfly4(Complex<T> x0, Complex<T> p1, Complex<T> p2, Complex<T> p3,
                       Complex<T> y[4])
{
  const Complex<T> t0 = x0 + p1, t1 = x0 - p1, t2 = p2 + p3, t3 = p2 - p3;
  y[0] = t0 + t2;
  y[2] = t0 - t2;
  // t1 - i t3 and t1 + i t3.
  const Complex<T> minusI = { t1.re + t3.im, t1.im - t3.re };
  const Complex<T> plusI = { t1.re - t3.im, t1.im + t3.re };
  y[1] = inverse ? plusI : minusI;
  y[3] = inverse ? minusI : plusI;
}

// The 4-point transform of u0 .. u3 in natural order.
template <bool inverse, class T>
inline void FourPoint(const Complex<T> u[4], Complex<T> y[4])
{
  Butterfly4<inverse>(u[0], u[2], u[1], u[3], y);
}

// The loops over the four blocks, lanes or quarters of a step are unrolled
// (#pragma GCC unroll), so that their values stay in registers.

// ---- Lanes ------------------------------------------------------------------

typedef Complex<F32x4> Cv;

inline Cv LoadBlock(const float * p)
{
  return { Load<F32x4>(p), Load<F32x4>(p + 4) };
}

inline void StoreBlock(float * p, Cv v)
{
  Store(p, v.re);
  Store(p + 4, v.im);
}

// Two interleaved complex values at any address (aligned: a multiple of 16).
template <bool aligned>
inline F32x4 LoadPair(const float * p)
{
  if constexpr (aligned)
    return Load<F32x4>(p);
  else
    return LoadUnaligned<F32x4>(p);
}

inline F32x4 Shuffle(F32x4 a, F32x4 b, I32x4 mask)
{
  return __builtin_shuffle(a, b, mask);
}

// Lanes (a0 a1 b0 b1) of the real or imaginary parts of two pairs.
inline Cv SplitPairs(F32x4 a, F32x4 b)
{
  return { Shuffle(a, b, I32x4{ 0, 2, 4, 6 }), Shuffle(a, b, I32x4{ 1, 3, 5, 7 }) };
}

// Four lanes back to interleaved values at any address.
template <bool aligned>
inline void StoreInterleaved(float * p, Cv v)
{
  const F32x4 low = Shuffle(v.re, v.im, I32x4{ 0, 4, 1, 5 });
  const F32x4 high = Shuffle(v.re, v.im, I32x4{ 2, 6, 3, 7 });
  if constexpr (aligned) {
    Store(p, low);
    Store(p + 4, high);
  } else {
    StoreUnaligned(p, low);
    StoreUnaligned(p + 4, high);
  }
}

inline void Transpose(F32x4 & a, F32x4 & b, F32x4 & c, F32x4 & d)
{
  const F32x4 t0 = Shuffle(a, b, I32x4{ 0, 4, 1, 5 });
  const F32x4 t1 = Shuffle(a, b, I32x4{ 2, 6, 3, 7 });
  const F32x4 t2 = Shuffle(c, d, I32x4{ 0, 4, 1, 5 });
  const F32x4 t3 = Shuffle(c, d, I32x4{ 2, 6, 3, 7 });
  a = Shuffle(t0, t2, I32x4{ 0, 1, 4, 5 });
  b = Shuffle(t0, t2, I32x4{ 2, 3, 6, 7 });
  c = Shuffle(t1, t3, I32x4{ 0, 1, 4, 5 });
  d = Shuffle(t1, t3, I32x4{ 2, 3, 6, 7 });
}

// Four 4-point transforms at once: u[p] holds sample p of transform t in
// lane t; on return row[t] is transform t as one block.
template <bool inverse>
inline void FourPointRows(const Cv u[4], Cv row[4])
{
  FourPoint<inverse>(u, row);
  Transpose(row[0].re, row[1].re, row[2].re, row[3].re);
  Transpose(row[0].im, row[1].im, row[2].im, row[3].im);
}

// The radix-4 butterflies of four blocks e[0..3] (one per quarter of a group)
// with one 96-byte twiddle record: W^j, W^2j, W^3j, real then imaginary parts.
template <bool inverse>
inline void Radix4Blocks(Cv e[4], const float * record)
{
  const Cv p1 = Times<inverse>(e[1], Load<F32x4>(record + 8), Load<F32x4>(record + 12));
  const Cv p2 = Times<inverse>(e[2], Load<F32x4>(record), Load<F32x4>(record + 4));
  const Cv p3 = Times<inverse>(e[3], Load<F32x4>(record + 16), Load<F32x4>(record + 20));
  Butterfly4<inverse>(e[0], p1, p2, p3, e);
}

// The radix-2 stage of 8 points on two 4-point blocks: p = Q W8^t.
template <bool inverse>
inline void EightPoint(Cv & low, Cv & high)
{
  const Cv p = Times<inverse>(high, F32x4{ 1.0f, w8, 0.0f, -w8 }, F32x4{ 0.0f, -w8, -1.0f, -w8 });
  const Cv x = low;
  low = x + p;
  high = x - p;
}

// ---- Sources -----------------------------------------------------------------

// A complex value of any address.
inline Complex<float> LoadValue(const float * p)
{
  return { LoadScalar<float>(p), LoadScalar<float>(p + 1) };
}

inline void StoreValue(float * p, Complex<float> v)
{
  StoreScalar(p, v.re);
  StoreScalar(p + 1, v.im);
}

// The input of a transform by element index: interleaved values, or split
// arrays of real and imaginary parts. Four() gives elements e .. e+3 as one
// block (aligned: a multiple of 16 bytes).
struct InterleavedSource
{
  const float * src;

  Complex<float> Value(int32_t e) const { return LoadValue(src + 2 * e); }
  template <bool aligned>
  Cv Four(int32_t e) const
  {
    return SplitPairs(LoadPair<aligned>(src + 2 * e), LoadPair<aligned>(src + 2 * e + 4));
  }
};

struct SplitSource
{
  const float * re;
  const float * im;

  Complex<float> Value(int32_t e) const { return { LoadScalar<float>(re + e), LoadScalar<float>(im + e) }; }
  template <bool aligned>
  Cv Four(int32_t e) const
  {
    return { LoadPair<aligned>(re + e), LoadPair<aligned>(im + e) };
  }
};

// Where the final passes put the result, block b at a time.
template <bool interleaved, bool aligned>
struct ArraySink;

template <bool aligned>
struct SplitSink
{
  float * re;
  float * im;

  void Block(int32_t b, Cv v) const
  {
    if constexpr (aligned) {
      Store(re + 4 * b, v.re);
      Store(im + 4 * b, v.im);
    } else {
      StoreUnaligned(re + 4 * b, v.re);
      StoreUnaligned(im + 4 * b, v.im);
    }
  }
  void Value(int32_t e, Complex<float> v) const
  {
    StoreScalar(re + e, v.re);
    StoreScalar(im + e, v.im);
  }
};

// ---- Passes ----------------------------------------------------------------

// One radix-4 pass of group size g over count elements of the working array;
// answers the table position behind the stage table of g.
template <bool inverse>
inline const float * Radix4Pass(float * data, int32_t count, int32_t g, const float * table)
{
  const int32_t quarter = g / 16;   // blocks per quarter of a group
  for (int32_t start = 0; start < count; start += g) {
    float * group = data + 2 * start;
    const float * record = table;
    for (int32_t r = 0; r < quarter; ++r, record += 24) {
      float * at = group + 8 * r;
      Cv e[4];
      #pragma GCC unroll 4
      for (int i = 0; i < 4; ++i)
        e[i] = LoadBlock(at + 8 * quarter * i);
      Radix4Blocks<inverse>(e, record);
      #pragma GCC unroll 4
      for (int i = 0; i < 4; ++i)
        StoreBlock(at + 8 * quarter * i, e[i]);
    }
  }
  return table + 24 * quarter;
}

// A block of the result, in the four-lane split layout or interleaved.
template <bool interleaved, bool aligned>
inline void StoreResult(float * p, Cv v)
{
  if constexpr (interleaved)
    StoreInterleaved<aligned>(p, v);
  else if constexpr (aligned)
    StoreBlock(p, v);
  else {
    StoreUnaligned(p, v.re);
    StoreUnaligned(p + 4, v.im);
  }
}

template <bool interleaved, bool aligned>
struct ArraySink
{
  float * dst;

  void Block(int32_t b, Cv v) const { StoreResult<interleaved, aligned>(dst + 8 * b, v); }
};

// The last radix-4 pass, one group of n, from the working array into the
// sink (which may write the working array).
template <bool inverse, class Sink>
inline void FinalRadix4(const float * work, Sink sink, int32_t n, const float * table)
{
  const int32_t quarter = n / 16;
  for (int32_t r = 0; r < quarter; ++r) {
    Cv e[4];
    #pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
      e[i] = LoadBlock(work + 8 * (r + quarter * i));
    Radix4Blocks<inverse>(e, table + 24 * r);
    #pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
      sink.Block(r + quarter * i, e[i]);
  }
}

// The last radix-2 pass: dst[k] = e[k] + W_n^k e[n/2 + k], dst[n/2 + k] the
// difference.
template <bool inverse, class Sink>
inline void FinalRadix2(const float * work, Sink sink, int32_t n, const float * table)
{
  const int32_t half = n / 8;   // blocks per half
  for (int32_t r = 0; r < half; ++r) {
    const Cv low = LoadBlock(work + 8 * r);
    const Cv p = Times<inverse>(LoadBlock(work + 8 * (r + half)), Load<F32x4>(table + 8 * r),
                                Load<F32x4>(table + 8 * r + 4));
    sink.Block(r, low + p);
    sink.Block(r + half, low - p);
  }
}

// The final pass after transforms of `size` points: radix-4 when four of
// them make n, else radix-2.
template <bool inverse, class Sink>
inline void FinalPassTo(const float * work, Sink sink, int32_t n, int32_t size, const float * table)
{
  if (4 * size == n)
    FinalRadix4<inverse>(work, sink, n, table);
  else
    FinalRadix2<inverse>(work, sink, n, table);
}

template <bool inverse>
inline void FinalPass(const float * work, float * dst, int32_t n, int32_t size,
                      const float * table, bool interleaved)
{
  const bool aligned = ((uintptr_t)dst & 15) == 0;
  if (interleaved)
    aligned ? FinalPassTo<inverse>(work, ArraySink<true, true>{ dst }, n, size, table)
            : FinalPassTo<inverse>(work, ArraySink<true, false>{ dst }, n, size, table);
  else
    aligned ? FinalPassTo<inverse>(work, ArraySink<false, true>{ dst }, n, size, table)
            : FinalPassTo<inverse>(work, ArraySink<false, false>{ dst }, n, size, table);
}

// The final pass into split arrays, aligned stores when both are aligned.
template <bool inverse>
inline void FinalPassSplit(const float * work, float * re, float * im, int32_t n, int32_t size,
                           const float * table)
{
  if ((((uintptr_t)re | (uintptr_t)im) & 15) == 0)
    FinalPassTo<inverse>(work, SplitSink<true>{ re, im }, n, size, table);
  else
    FinalPassTo<inverse>(work, SplitSink<false>{ re, im }, n, size, table);
}

// The radix-4 passes from transforms of `size` points: in cache blocks up to
// groups of 1024 where the form blocks, then over the whole array while
// groups remain to be joined by the final pass. `blockStart` makes the first
// transforms of one cache block (the in-place transforms' first pass) and
// answers the table position behind what it read. Answers the size reached;
// table moves on to the stage table of the final pass.
template <class Form, bool inverse, class BlockStart>
inline int32_t MiddlePasses(float * work, int32_t n, int32_t size, const float *& table,
                            BlockStart blockStart)
{
  if (Form::cacheBlock > 0 && n > Form::cacheBlock) {
    const float * blockTable = table;
    for (int32_t start = 0; start < n; start += Form::cacheBlock) {
      const float * t = blockStart(start, Form::cacheBlock);
      for (int32_t g = 4 * size; g <= 1024; g *= 4)
        t = Radix4Pass<inverse>(work + 2 * start, Form::cacheBlock, g, t);
      blockTable = t;
    }
    table = blockTable;
    size = 1024;
  } else {
    table = blockStart(0, n);
  }
  for (int32_t g = 4 * size; g < n; g *= 4) {
    table = Radix4Pass<inverse>(work, n, g, table);
    size = g;
  }
  return size;
}

// ---- In place, from bit-reversed order ---------------------------------------

// The first pass over count elements from src (bit-reversed, interleaved) into
// the working array, in runs of 16: 4-point transforms, then either the
// radix-4 stage of 16 with the table's first record, or (eightPoint) the
// 8-point stage on each run of eight.
template <bool inverse, bool eightPoint, bool aligned, class Source>
inline void InPlaceFirstPass(Source source, float * work, int32_t count, const float * table)
{
  for (int32_t start = 0; start < count; start += 16) {
    // Rows: the four values of each run of four; columns: sample p of the
    // four 4-point transforms (bit-reversed: samples 0, 2, 1, 3 in a row).
    Cv column[4];
    #pragma GCC unroll 4
    for (int t = 0; t < 4; ++t)
      column[t] = source.template Four<aligned>(start + 4 * t);
    Transpose(column[0].re, column[1].re, column[2].re, column[3].re);
    Transpose(column[0].im, column[1].im, column[2].im, column[3].im);
    const Cv u[4] = { column[0], column[2], column[1], column[3] };
    Cv row[4];
    FourPointRows<inverse>(u, row);
    if constexpr (eightPoint) {
      EightPoint<inverse>(row[0], row[1]);
      EightPoint<inverse>(row[2], row[3]);
    } else {
      Radix4Blocks<inverse>(row, table);
    }
    #pragma GCC unroll 4
    for (int t = 0; t < 4; ++t)
      StoreBlock(work + 2 * start + 8 * t, row[t]);
  }
}

template <bool inverse, bool eightPoint>
inline void InPlaceFirstPass(const float * src, float * work, int32_t count, const float * table)
{
  if (((uintptr_t)src & 15) == 0)
    InPlaceFirstPass<inverse, eightPoint, true>(InterleavedSource{ src }, work, count, table);
  else
    InPlaceFirstPass<inverse, eightPoint, false>(InterleavedSource{ src }, work, count, table);
}

// The in-place transform of n >= 32 values in bit-reversed order; the result
// stays in src, interleaved when flag is 1, else in the split layout. The
// working array is src when it is 16-byte aligned, else work.
template <class Form, bool inverse>
void InPlace(float * src, int32_t n, const float * table, float * work, int32_t flag)
{
  float * const w = ((uintptr_t)src & 15) == 0 ? src : work;
  const bool odd = (n & 0x55555555) == 0;   // n = 2^L, L odd
  const float * const first = table;
  int32_t size;
  if (Form::sse2Stages && odd) {
    size = MiddlePasses<Form, inverse>(w, n, 8, table, [&](int32_t start, int32_t count) {
      InPlaceFirstPass<inverse, true>(src + 2 * start, w + 2 * start, count, nullptr);
      return first;
    });
  } else {
    size = MiddlePasses<Form, inverse>(w, n, 16, table, [&](int32_t start, int32_t count) {
      InPlaceFirstPass<inverse, false>(src + 2 * start, w + 2 * start, count, first);
      return first + 24;
    });
  }
  FinalPass<inverse>(w, src, n, size, table, flag == 1);
}

// ---- From natural order, through the bit-reversal index table ------------------

// Walks A and C: step j takes r = bt[4j] and the pair at r + n/8 (walk C reads
// it as bt[4j + 2]) at each quarter and makes the 4-point transforms of
// blocks 2j, 2j + n/8, 2j + 1 and 2j + 1 + n/8, in these rows.
template <class Form, bool inverse, bool aligned>
inline void PairStep(const float * src, int32_t n, const int32_t * bt, int32_t j, int32_t r,
                     Cv row[4])
{
  const int32_t quarter = n / 4;
  const int32_t partner = Form::readPartner ? bt[4 * j + 2] : r + n / 8;
  Cv u[4];
#pragma GCC unroll 4
  for (int p = 0; p < 4; ++p)
    u[p] = SplitPairs(LoadPair<aligned>(src + 2 * (r + p * quarter)),
                      LoadPair<aligned>(src + 2 * (partner + p * quarter)));
  FourPointRows<inverse>(u, row);
}

// The 8-point form: each step joins blocks 2j and 2j + 1 (and their partners
// n/8 on) by the radix-2 stage of 8.
template <class Form, bool inverse, bool aligned>
inline void EightPointWalk(const float * src, float * work, int32_t n, const int32_t * bt)
{
  const int32_t eighth = n / 8;
  int32_t r = 0;
  for (int32_t j = 0;; ++j) {
    Cv row[4];
    PairStep<Form, inverse, aligned>(src, n, bt, j, r, row);
    EightPoint<inverse>(row[0], row[2]);
    EightPoint<inverse>(row[1], row[3]);
    StoreBlock(work + 8 * (2 * j), row[0]);
    StoreBlock(work + 8 * (2 * j + eighth), row[1]);
    StoreBlock(work + 8 * (2 * j + 1), row[2]);
    StoreBlock(work + 8 * (2 * j + 1 + eighth), row[3]);
    r = bt[4 * j + 4];
    if (r == 0)
      break;
  }
}

// The 4-point form, with the radix-4 stage of 16 joined in: steps j and j + 1
// (j even) make blocks 2j .. 2j+3 and 2j+n/8 .. 2j+3+n/8, two whole groups of
// 16, which the table's first record joins before they are stored (n >= 32;
// at n = 16 the one step leaves the stage of 16 to the final pass).
template <class Form, bool inverse, bool aligned>
inline int32_t SixteenPointPairWalk(const float * src, float * work, int32_t n,
                                    const int32_t * bt, const float * record)
{
  const int32_t eighth = n / 8;
  if (n == 16) {
    Cv row[4];
    PairStep<Form, inverse, aligned>(src, n, bt, 0, 0, row);
    StoreBlock(work, row[0]);
    StoreBlock(work + 8, row[2]);
    StoreBlock(work + 16, row[1]);
    StoreBlock(work + 24, row[3]);
    return 4;
  }
  int32_t r = 0;
  for (int32_t j = 0;; j += 2) {
    Cv a[4], b[4];
    PairStep<Form, inverse, aligned>(src, n, bt, j, r, a);
    PairStep<Form, inverse, aligned>(src, n, bt, j + 1, bt[4 * j + 4], b);
    Cv low[4] = { a[0], a[2], b[0], b[2] };
    Cv high[4] = { a[1], a[3], b[1], b[3] };
    Radix4Blocks<inverse>(low, record);
    Radix4Blocks<inverse>(high, record);
#pragma GCC unroll 4
    for (int t = 0; t < 4; ++t) {
      StoreBlock(work + 8 * (2 * j + t), low[t]);
      StoreBlock(work + 8 * (2 * j + eighth + t), high[t]);
    }
    r = bt[4 * j + 8];
    if (r == 0)
      return 16;
  }
}

// Walk B: step j takes r = 2 bt[4j] and the four elements from r at each
// quarter (an aligned source), making blocks j, j + n/8, j + n/16 and
// j + 3n/16.
template <bool inverse, bool aligned, class Source>
inline void QuadWalk(Source source, float * work, int32_t n, const int32_t * bt)
{
  const int32_t quarter = n / 4, eighth = n / 8, sixteenth = n / 16;
  int32_t r = 0;
  for (int32_t j = 0;; ++j) {
    Cv u[4];
    #pragma GCC unroll 4
    for (int p = 0; p < 4; ++p)
      u[p] = source.template Four<aligned>(r + p * quarter);
    Cv row[4];
    FourPointRows<inverse>(u, row);
    StoreBlock(work + 8 * j, row[0]);
    StoreBlock(work + 8 * (j + eighth), row[1]);
    StoreBlock(work + 8 * (j + sixteenth), row[2]);
    StoreBlock(work + 8 * (j + 3 * sixteenth), row[3]);
    const int32_t next = bt[4 * j + 4];
    if (next == 0)
      break;
    r = 2 * next;
  }
}

// Walk D: 16-point transforms; step h gathers the blocks 4h .. 4h+3 one
// element at a time through bt[4h .. 4h+3] and joins them with the table's
// first record into elements 16h .. 16h+15.
template <bool inverse, class Source>
inline void SixteenPointWalk(Source source, float * work, int32_t n, const int32_t * bt,
                             const float * table)
{
  const int32_t quarter = n / 4;
  for (int32_t h = 0;; ++h) {
    Cv u[4];
    #pragma GCC unroll 4
    for (int p = 0; p < 4; ++p) {
      float re[4], im[4];
      #pragma GCC unroll 4
      for (int t = 0; t < 4; ++t) {
        const int32_t q = 4 * h + t;
        const Complex<float> v = source.Value((q == 0 ? 0 : bt[q] / 2) + p * quarter);
        re[t] = v.re;
        im[t] = v.im;
      }
      u[p] = { F32x4{ re[0], re[1], re[2], re[3] }, F32x4{ im[0], im[1], im[2], im[3] } };
    }
    Cv row[4];
    FourPointRows<inverse>(u, row);
    Radix4Blocks<inverse>(row, table);
    #pragma GCC unroll 4
    for (int t = 0; t < 4; ++t)
      StoreBlock(work + 8 * (4 * h + t), row[t]);
    if (bt[4 * h + 4] <= 0)
      break;
  }
}

// n = 8: straight from src to dst (all read before any is written).
struct InterleavedValues
{
  float * dst;

  void Value(int32_t e, Complex<float> v) const { StoreValue(dst + 2 * e, v); }
};

template <bool inverse, class Source, class Sink>
inline void EightPointTransform(Source source, Sink sink)
{
  Complex<float> even[4], odd[4], e[4], o[4];
  #pragma GCC unroll 4
  for (int t = 0; t < 4; ++t) {
    even[t] = source.Value(2 * t);
    odd[t] = source.Value(2 * t + 1);
  }
  FourPoint<inverse>(even, e);
  FourPoint<inverse>(odd, o);
  static const float wr[4] = { 1.0f, w8, 0.0f, -w8 };
  static const float wi[4] = { 0.0f, -w8, -1.0f, -w8 };
  #pragma GCC unroll 4
  for (int t = 0; t < 4; ++t) {
    const Complex<float> p = Times<inverse>(o[t], wr[t], wi[t]);
    sink.Value(t, e[t] + p);
    sink.Value(t + 4, e[t] - p);
  }
}

// n = 16 in the inverse SSE2 copy: all sixteen values read (8 bytes at a time)
// before any is written, the same arithmetic as the general path.
inline void SixteenPointInverse(const float * src, float * dst, const float * table)
{
  static const int reversed[4] = { 0, 2, 1, 3 };
  float re[4][4], im[4][4];
  #pragma GCC unroll 4
  for (int p = 0; p < 4; ++p)
    #pragma GCC unroll 4
    for (int t = 0; t < 4; ++t) {
      const Complex<float> v = LoadValue(src + 2 * (reversed[t] + 4 * p));
      re[p][t] = v.re;
      im[p][t] = v.im;
    }
  Cv u[4];
  #pragma GCC unroll 4
  for (int p = 0; p < 4; ++p)
    u[p] = { F32x4{ re[p][0], re[p][1], re[p][2], re[p][3] },
             F32x4{ im[p][0], im[p][1], im[p][2], im[p][3] } };
  Cv row[4];
  FourPointRows<true>(u, row);
  Radix4Blocks<true>(row, table);
  #pragma GCC unroll 4
  for (int t = 0; t < 4; ++t)
    #pragma GCC unroll 4
    for (int k = 0; k < 4; ++k)
      StoreValue(dst + 2 * (4 * t + k), Complex<float>{ row[t].re[k], row[t].im[k] });
}

// The first pass of the bit-reversed load: the 8-point stage (size 8), the
// 4-point transforms of walk B (size 4), or those of walks A and C joined by
// the stage of 16 (size 16, table moved past its first record; size 4 at
// n = 16). Answers the size of the transforms made.
template <class Form, bool inverse>
inline int32_t ReorderFirstPass(const float * src, float * work, int32_t n, const int32_t * bt,
                                const float *& table, bool eightPoint)
{
  const bool aligned = ((uintptr_t)src & 15) == 0;
  if (eightPoint) {
    aligned ? EightPointWalk<Form, inverse, true>(src, work, n, bt)
            : EightPointWalk<Form, inverse, false>(src, work, n, bt);
    return 8;
  }
  if (Form::quadLoads && aligned && n >= 2048) {
    QuadWalk<inverse, true>(InterleavedSource{ src }, work, n, bt);
    return 4;
  }
  const int32_t size = aligned ? SixteenPointPairWalk<Form, inverse, true>(src, work, n, bt, table)
                               : SixteenPointPairWalk<Form, inverse, false>(src, work, n, bt, table);
  if (size == 16)
    table += 24;
  return size;
}

// The transform of n = 2^L >= 8 values from src (natural order) into dst,
// which may be src. The working array is dst when it is another, 16-byte
// aligned array, else work.
template <class Form, bool inverse>
void Reorder(const float * src, float * dst, int32_t n, const float * table, const int32_t * bt,
             float * work)
{
  if (n == 8)
    return EightPointTransform<inverse>(InterleavedSource{ src }, InterleavedValues{ dst });
  if (Form::sse2Stages && inverse && n == 16)
    return SixteenPointInverse(src, dst, table);
  float * const w = dst != src && ((uintptr_t)dst & 15) == 0 ? dst : work;
  const bool odd = (n & 0x55555555) == 0;   // n = 2^L, L odd
  int32_t size;
  if (Form::sse2Stages && !odd && n >= 16384) {
    SixteenPointWalk<inverse>(InterleavedSource{ src }, w, n, bt, table);
    table += 24;
    size = 16;
  } else {
    size = ReorderFirstPass<Form, inverse>(src, w, n, bt, table, Form::sse2Stages && odd);
  }
  const float * const start = table;
  size = MiddlePasses<Form, inverse>(w, n, size, table,
                                     [&](int32_t, int32_t) { return start; });
  FinalPass<inverse>(w, dst, n, size, table, true);
}

// ---- Split arrays ------------------------------------------------------------

// Debug checks of the split transforms, which test nothing themselves.
[[maybe_unused]] inline bool PowerOfTwoAtLeast(int32_t n, int32_t minimum)
{
  return n >= minimum && (n & (n - 1)) == 0;
}

[[maybe_unused]] inline bool Disjoint(const void * a, size_t aBytes, const void * b, size_t bBytes)
{
  const uintptr_t x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
  return x + aBytes <= y || y + bBytes <= x;
}

// The transform of n = 2^L >= 8 values from split arrays in natural order
// into split arrays (which may be the sources), through the work buffer of
// 8n bytes: 4-point transforms gathered through every fourth index-table
// entry (the 8-point stage following in slot 1 for odd L, 16-point ones from
// 16384 values for even L), the middle passes, and the final pass.
template <class Form, bool inverse>
void SplitReorder(const float * srcRe, const float * srcIm, float * dstRe, float * dstIm, int32_t n,
                  const float * table, const int32_t * bt, float * work)
{
  assert(PowerOfTwoAtLeast(n, 8) && Disjoint(dstRe, 4 * n, dstIm, 4 * n));
  const SplitSource source{ srcRe, srcIm };
  if (n == 8)
    return EightPointTransform<inverse>(source, SplitSink<false>{ dstRe, dstIm });
  assert(Disjoint(work, 8 * n, srcRe, 4 * n) && Disjoint(work, 8 * n, srcIm, 4 * n) &&
         Disjoint(work, 8 * n, dstRe, 4 * n) && Disjoint(work, 8 * n, dstIm, 4 * n));
  const bool odd = (n & 0x55555555) == 0;   // n = 2^L, L odd
  int32_t size;
  if (Form::sse2Stages && !odd && n >= 16384) {
    SixteenPointWalk<inverse>(source, work, n, bt, table);
    table += 24;
    size = 16;
  } else {
    if ((((uintptr_t)srcRe | (uintptr_t)srcIm) & 15) == 0)
      QuadWalk<inverse, true>(source, work, n, bt);
    else
      QuadWalk<inverse, false>(source, work, n, bt);
    size = 4;
    if (Form::sse2Stages && odd) {
      for (int32_t b = 0; b < n / 4; b += 2) {
        Cv low = LoadBlock(work + 8 * b), high = LoadBlock(work + 8 * b + 8);
        EightPoint<inverse>(low, high);
        StoreBlock(work + 8 * b, low);
        StoreBlock(work + 8 * b + 8, high);
      }
      size = 8;
    }
  }
  const float * const start = table;
  size = MiddlePasses<Form, inverse>(work, n, size, table, [&](int32_t, int32_t) { return start; });
  FinalPassSplit<inverse>(work, dstRe, dstIm, n, size, table);
}

// The transform of n = 2^L >= 32 values in bit-reversed order, in split
// arrays, back into them in natural order, through the work buffer.
template <class Form, bool inverse>
void SplitInPlace(float * re, float * im, int32_t n, const float * table, float * work)
{
  assert(PowerOfTwoAtLeast(n, 32) && Disjoint(re, 4 * n, im, 4 * n) && Disjoint(work, 8 * n, re, 4 * n) &&
         Disjoint(work, 8 * n, im, 4 * n));
  const bool odd = (n & 0x55555555) == 0;
  const float * const first = table;
  int32_t size;
  if (Form::sse2Stages && odd) {
    size = MiddlePasses<Form, inverse>(work, n, 8, table, [&](int32_t start, int32_t count) {
      InPlaceFirstPass<inverse, true, false>(SplitSource{ re + start, im + start }, work + 2 * start, count,
                                             nullptr);
      return first;
    });
  } else {
    size = MiddlePasses<Form, inverse>(work, n, 16, table, [&](int32_t start, int32_t count) {
      InPlaceFirstPass<inverse, false, false>(SplitSource{ re + start, im + start }, work + 2 * start, count,
                                              first);
      return first + 24;
    });
  }
  FinalPassSplit<inverse>(work, re, im, n, size, table);
}

} // namespace engine::ENGINE_LEVEL::fft

// The named copies of one processor copy, for its level's source.
#define ENGINE_FFT_COPIES(suffix, form) \
  extern "C" { \
  void FftCplxForwardInPlace_##suffix(float * src, int32_t n, const float * table, \
                                      float * work, int32_t flag) \
  { \
    engine::ENGINE_LEVEL::fft::InPlace<form, false>(src, n, table, work, flag); \
  } \
  void FftCplxInverseInPlace_##suffix(float * src, int32_t n, const float * table, \
                                      float * work, int32_t flag) \
  { \
    engine::ENGINE_LEVEL::fft::InPlace<form, true>(src, n, table, work, flag); \
  } \
  void FftCplxForwardReorder_##suffix(const float * src, float * dst, int32_t n, \
                                      const float * table, const int32_t * bt, float * work) \
  { \
    engine::ENGINE_LEVEL::fft::Reorder<form, false>(src, dst, n, table, bt, work); \
  } \
  void FftCplxInverseReorder_##suffix(const float * src, float * dst, int32_t n, \
                                      const float * table, const int32_t * bt, float * work) \
  { \
    engine::ENGINE_LEVEL::fft::Reorder<form, true>(src, dst, n, table, bt, work); \
  } \
  void FftCplxSplitForwardReorder_##suffix(const float * srcRe, const float * srcIm, float * dstRe, \
                                           float * dstIm, int32_t n, const float * twiddles, \
                                           const int32_t * bitRev, float * work) \
  { \
    engine::ENGINE_LEVEL::fft::SplitReorder<form, false>(srcRe, srcIm, dstRe, dstIm, n, twiddles, bitRev, work); \
  } \
  void FftCplxSplitInverseReorder_##suffix(const float * srcRe, const float * srcIm, float * dstRe, \
                                           float * dstIm, int32_t n, const float * twiddles, \
                                           const int32_t * bitRev, float * work) \
  { \
    engine::ENGINE_LEVEL::fft::SplitReorder<form, true>(srcRe, srcIm, dstRe, dstIm, n, twiddles, bitRev, work); \
  } \
  void FftCplxSplitForwardInPlace_##suffix(float * re, float * im, int32_t n, const float * twiddles, \
                                           float * work) \
  { \
    engine::ENGINE_LEVEL::fft::SplitInPlace<form, false>(re, im, n, twiddles, work); \
  } \
  void FftCplxSplitInverseInPlace_##suffix(float * re, float * im, int32_t n, const float * twiddles, \
                                           float * work) \
  { \
    engine::ENGINE_LEVEL::fft::SplitInPlace<form, true>(re, im, n, twiddles, work); \
  } \
  }

#endif
