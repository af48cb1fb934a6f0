/*
 * Implements the Sse2 radix passes and tile moves on four-lane split blocks. Radix2 and Radix4
 * build every butterfly from LoadBlock, Times, Add, Sub and StoreBlock, and the exported functions
 * only fix the direction. The gathers and scatters move rows between a strided array and a
 * contiguous tile buffer, choosing aligned or unaligned access on the strided side only.
 */
#include "codec-engine/fft/large_passes.h"

#include "codec-engine/core/lanes.h"

// One code for the five SIMD copies: four positions per step, products
// re = wr xr - wi xi, im = xi wr + xr wi (conjugated: re = wr xr + wi xi,
// im = xi wr - xr wi), every operation rounded to single precision in that
// order.

namespace engine::ENGINE_LEVEL {
namespace {

// Four consecutive complex positions as one split block: re holds their real parts and im their
// imaginary parts, eight floats in memory.
struct Block
{
  F32x4 re;
  F32x4 im;
};

Block LoadBlock(const float * p)
{
  return { Load<F32x4>(p), Load<F32x4>(p + 4) };
}

void StoreBlock(float * p, Block b)
{
  Store(p, b.re);
  Store(p + 4, b.im);
}

// w points at an eight-float twiddle record in the same split layout as the data; with inverse the
// twiddle is conjugated, so one table serves both directions.
template <bool inverse>
Block Times(Block x, const float * w)
{
  const F32x4 wr = Load<F32x4>(w), wi = Load<F32x4>(w + 4);
  if (inverse)
    return { wr * x.re + wi * x.im, x.im * wr - x.re * wi };
  return { wr * x.re - wi * x.im, x.im * wr + x.re * wi };
}

Block Add(Block a, Block b)
{
  return { a.re + b.re, a.im + b.im };
}

Block Sub(Block a, Block b)
{
  return { a.re - b.re, a.im - b.im };
}

// Example: half 8, groups 2, g 1, k 4 gives base 32, x0 at float 40 (position 20), its partner at
// float 56 (position 28) and twiddle record 1 at float 8. Both inputs are read before either
// store, which is what lets src equal dst.
template <bool inverse>
void Radix2(const float * src, float * dst, int32_t half, int32_t groups, const float * twiddle)
{
  for (int32_t g = 0; g < groups; ++g) {
    const int32_t base = 4 * half * g;   // floats: 2 half positions of 2 floats
    for (int32_t k = 0; k < half; k += 4) {
      const float * w = twiddle + 2 * k;
      const Block x0 = LoadBlock(src + base + 2 * k);
      const Block t = Times<inverse>(LoadBlock(src + base + 2 * (half + k)), w);
      StoreBlock(dst + base + 2 * k, Add(x0, t));
      StoreBlock(dst + base + 2 * (half + k), Sub(x0, t));
    }
  }
}

// Each group spans 4 quarter positions and restarts at the first 24-float record. The quarter at q
// is multiplied by the record's second entry (W^2k) and pairs with x0 first; the quarters at 2q
// and 3q take W^k and W^3k and pair with each other. Going forward, d - i v lands at q because the
// forward quarter-turn root is -i.
template <bool inverse>
void Radix4(const float * src, float * dst, int32_t quarter, int32_t groups, const float * twiddle)
{
  const int32_t q = 2 * quarter;   // floats per quarter
  for (int32_t g = 0; g < groups; ++g) {
    const int32_t base = 4 * q * g;
    const float * w = twiddle;
    for (int32_t k = 0; k < quarter; k += 4, w += 24) {
      const int32_t at = base + 2 * k;
      const Block x0 = LoadBlock(src + at);
      const Block t1 = Times<inverse>(LoadBlock(src + at + q), w + 8);
      const Block t2 = Times<inverse>(LoadBlock(src + at + 2 * q), w);
      const Block t3 = Times<inverse>(LoadBlock(src + at + 3 * q), w + 16);
      const Block s = Add(x0, t1), d = Sub(x0, t1), u = Add(t2, t3), v = Sub(t2, t3);
      // d - i v and d + i v; the inverse exchanges them.
      const Block minus = { d.re + v.im, d.im - v.re };
      const Block plus = { d.re - v.im, d.im + v.re };
      StoreBlock(dst + at, Add(s, u));
      StoreBlock(dst + at + q, inverse ? plus : minus);
      StoreBlock(dst + at + 2 * q, Sub(s, u));
      StoreBlock(dst + at + 3 * q, inverse ? minus : plus);
    }
  }
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

void FftRadix2ForwardPass_Sse2(const float * src, float * dst, int32_t half, int32_t groups,
                               const float * twiddle)
{
  Radix2<false>(src, dst, half, groups, twiddle);
}

void FftRadix2InversePass_Sse2(const float * src, float * dst, int32_t half, int32_t groups,
                               const float * twiddle)
{
  Radix2<true>(src, dst, half, groups, twiddle);
}

void FftRadix4ForwardPass_Sse2(const float * src, float * dst, int32_t quarter, int32_t groups,
                               const float * twiddle)
{
  Radix4<false>(src, dst, quarter, groups, twiddle);
}

void FftRadix4InversePass_Sse2(const float * src, float * dst, int32_t quarter, int32_t groups,
                               const float * twiddle)
{
  Radix4<true>(src, dst, quarter, groups, twiddle);
}

// The strided side is tested for alignment once per call.
void FftTileGather_Sse2(const float * rowStart, float * buffer, int32_t stride, int32_t rows,
                        int32_t columns)
{
  // An even stride keeps every row 8·stride bytes, a multiple of 16, from rowStart, so one test
  // covers all rows; the buffer side always uses aligned stores.
  const bool aligned = reinterpret_cast<uintptr_t>(rowStart) % 16 == 0 && stride % 2 == 0;
  for (int32_t r = 0; r < rows; ++r) {
    const float * from = rowStart + 2 * stride * r;
    float * to = buffer + 2 * columns * r;
    for (int32_t f = 0; f < 2 * columns; f += 4)
      Store(to + f, aligned ? Load<F32x4>(from + f) : LoadUnaligned<F32x4>(from + f));
  }
}

void FftTileScatter_Sse2(float * rowStart, const float * buffer, int32_t stride, int32_t rows,
                         int32_t columns, int32_t flag)
{
  const bool aligned = reinterpret_cast<uintptr_t>(rowStart) % 16 == 0 && stride % 2 == 0;
  for (int32_t r = 0; r < rows; ++r) {
    float * to = rowStart + 2 * stride * r;
    const float * from = buffer + 2 * columns * r;
    // Eight floats per step; with flag 1 the block re0..3, im0..3 becomes re0, im0, re1, im1 and
    // re2, im2, re3, im3, four interleaved values.
    for (int32_t f = 0; f < 2 * columns; f += 8) {
      F32x4 first = Load<F32x4>(from + f), second = Load<F32x4>(from + f + 4);
      if (flag == 1) {
        const F32x4 re = first, im = second;
        first = __builtin_shufflevector(re, im, 0, 4, 1, 5);
        second = __builtin_shufflevector(re, im, 2, 6, 3, 7);
      }
      if (aligned) {
        Store(to + f, first);
        Store(to + f + 4, second);
      } else {
        StoreUnaligned(to + f, first);
        StoreUnaligned(to + f + 4, second);
      }
    }
  }
}

void FftTileGatherSplit_Sse2(const float * re, const float * im, float * buffer, int32_t stride,
                             int32_t rows, int32_t columns)
{
  for (int32_t r = 0; r < rows; ++r) {
    const float * rowRe = re + stride * r;
    const float * rowIm = im + stride * r;
    // stride counts floats here, not complex values; buffer advances across rows without gaps, one
    // eight-float block per four columns.
    for (int32_t j = 0; j < columns; j += 4, buffer += 8) {
      Store(buffer, LoadUnaligned<F32x4>(rowRe + j));
      Store(buffer + 4, LoadUnaligned<F32x4>(rowIm + j));
    }
  }
}

void FftTileScatterSplit_Sse2(float * re, float * im, const float * buffer, int32_t stride,
                              int32_t rows, int32_t columns)
{
  for (int32_t r = 0; r < rows; ++r) {
    float * rowRe = re + stride * r;
    float * rowIm = im + stride * r;
    for (int32_t j = 0; j < columns; j += 4, buffer += 8) {
      StoreUnaligned(rowRe + j, Load<F32x4>(buffer));
      StoreUnaligned(rowIm + j, Load<F32x4>(buffer + 4));
    }
  }
}

}
