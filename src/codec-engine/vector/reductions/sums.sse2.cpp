// The summation cores of slots 1 to 5.
#include "codec-engine/vector/reductions/sums.h"

#include "codec-engine/core/lanes.h"

#include <emmintrin.h>

namespace engine::ENGINE_LEVEL {
namespace {

double SumDoubles(const double * src, int32_t len)
{
  F64x2 a0 = {}, a1 = {}, a2 = {}, a3 = {};
  int32_t i = 0;
  // When src is 8 past a multiple of 16, element 0 goes alone into lane 0 and the blocks then load
  // from a 16-byte boundary.
  if (reinterpret_cast<uintptr_t>(src) & 8) {
    a0[0] = LoadScalar<double>(src);
    i = 1;
  }
  if (len - i >= 8) {
    for (; len - i >= 8; i += 8) {
      a0 += LoadUnaligned<F64x2>(src + i);
      a1 += LoadUnaligned<F64x2>(src + i + 2);
      a2 += LoadUnaligned<F64x2>(src + i + 4);
      a3 += LoadUnaligned<F64x2>(src + i + 6);
    }
    a0 = (a0 + a1) + (a2 + a3);
  }
  if (len - i >= 4) {
    a0 += LoadUnaligned<F64x2>(src + i);
    a0 += LoadUnaligned<F64x2>(src + i + 2);
    i += 4;
  }
  if (len - i >= 2) {
    a0 += LoadUnaligned<F64x2>(src + i);
    i += 2;
  }
  if (len - i >= 1)
    a0[0] += LoadScalar<double>(src + i);
  // Lane 1 is added to lane 0 in this fixed order, so every run gives the same bits.
  return a0[1] + a0[0];
}

template <bool aligned>
void SumBlock(const float * p, int32_t count, float * sums)
{
  F32x4 v0 = {}, v1 = {}, v2 = {}, v3 = {};
  // aligned selects aligned loads, so SumBlock<true> needs p on 16 bytes.
  auto load = [](const float * q) { return aligned ? Load<F32x4>(q) : LoadUnaligned<F32x4>(q); };
  if (count >= 16) {
    for (; count >= 16; count -= 16, p += 16) {
      v0 += load(p);
      v1 += load(p + 4);
      v2 += load(p + 8);
      v3 += load(p + 12);
    }
    v0 = (v0 + v2) + (v1 + v3);
  }
  for (; count >= 4; count -= 4, p += 4)
    v0 += load(p);
  // Lanes 0 and 2 receive only even offsets from p and lanes 1 and 3 only odd ones. Example: count
  // 7 takes one block of 4, a pair into lanes 0 and 1, then the last element into lane 0.
  if (count >= 2) {
    v0[0] += LoadScalar<float>(p);
    v0[1] += LoadScalar<float>(p + 1);
    count -= 2;
    p += 2;
  }
  if (count >= 1)
    v0[0] += LoadScalar<float>(p);
  // So sums[0] holds the elements at even offsets from p and sums[1] those at odd offsets.
  sums[0] = v0[0] + v0[2];
  sums[1] = v0[1] + v0[3];
}

// A multiple of 4 floats, so each chunk keeps the first chunk's alignment and, being even, the
// parity of complex parts.
const int32_t chunk = 32768;

double SumFloats(const float * src, int32_t len)
{
  double total = 0.0;
  int32_t i = 0;
  // Stops where the address is 0 to 3 past a multiple of 16; a 4-byte aligned source stops on a
  // 16-byte boundary. Example: src 6 past a multiple of 16 adds elements 0 to 2 singly and stops 2
  // past, where the chunks use unaligned loads.
  for (; i < len && reinterpret_cast<uintptr_t>(src + i) % 16 >= 4; ++i)
    total += LoadScalar<float>(src + i);
  if (i == len)
    return total;
  // Decided once: a chunk of 32,768 floats spans 131,072 bytes, so every chunk starts with the
  // same alignment.
  const bool aligned = reinterpret_cast<uintptr_t>(src + i) % 16 == 0;
  // Chunks in ascending order, the last holding what is left (maybe none).
  for (;;) {
    const int32_t count = len - i < chunk ? len - i : chunk;
    float sums[2];
    (aligned ? SumBlock<true> : SumBlock<false>)(src + i, count, sums);
    total = (total + sums[0]) + sums[1];
    i += count;
    // A chunk shorter than 32,768 is the last; a remainder of whole chunks ends with a chunk of 0
    // that adds two zeros.
    if (count < chunk)
      return total;
  }
}

// The exact sum of count 16-bit values `stride` apart from p, in chunks of
// 65,536 whose 32-bit totals cannot overflow.
double SumShorts(const int16_t * p, int32_t count, int32_t stride)
{
  double total = 0.0;
  for (int32_t done = 0; done < count;) {
    // 65,536 values of 32,767 sum to 2,147,418,112 and of -32,768 to exactly INT32_MIN, so the
    // 32-bit lane never overflows.
    const int32_t n = count - done < 65536 ? count - done : 65536;
    int32_t lane = 0;
    for (int32_t i = 0; i < n; ++i)
      lane += LoadScalar<int16_t>(p + int64_t(stride) * (done + i));
    total += lane;
    done += n;
  }
  return total;
}

int32_t Scaled(double v, int32_t scaleFactor)
{
  // Halving and doubling by powers of two are exact unless the value overflows or turns subnormal.
  for (int32_t i = 0; i < scaleFactor; ++i)
    v *= 0.5;
  for (int32_t i = 0; i < -scaleFactor; ++i)
    v += v;
  // Saturation comes before conversion: values from 2147483647.0 up give INT32_MAX and values
  // below -2^31 give INT32_MIN.
  if (v >= 2147483647.0)
    return 2147483647;
  if (v < -2147483648.0)
    return -2147483647 - 1;
  // The conversion rounds by the current rounding mode, nearest with ties to even by default.
  // Example: 5 with scaleFactor 1 gives 2.5, converted to 2.
  return _mm_cvtsd_si32(_mm_set_sd(v));
}

void SumComplexFloats(const float * src, int32_t len, double * dst)
{
  double total[2] = { 0.0, 0.0 };
  const int32_t floats = 2 * len;
  int32_t i = 0;
  // Single floats alternate into the real and imaginary totals by the parity of i until the
  // address is 0 to 3 past a multiple of 16.
  for (; i < floats && reinterpret_cast<uintptr_t>(src + i) % 16 >= 4; ++i)
    total[i & 1] += LoadScalar<float>(src + i);
  const bool aligned = reinterpret_cast<uintptr_t>(src + i) % 16 == 0;
  while (i < floats) {
    const int32_t count = floats - i < chunk ? floats - i : chunk;
    float sums[2];
    (aligned ? SumBlock<true> : SumBlock<false>)(src + i, count, sums);
    // sums[0] holds the chunk's even-offset floats, which share the parity of i. Example: src 4
    // past a multiple of 16 adds floats 0 to 2 singly, so each chunk starts on an imaginary part
    // and sums[0] goes to total[1].
    total[i & 1] += sums[0];
    total[(i + 1) & 1] += sums[1];
    i += count;
  }
  dst[0] = total[0];
  dst[1] = total[1];
}

void SumComplexDoubles(const double * src, int32_t len, double * dst)
{
  // A pair of lanes per partial sum; with src 8 past a multiple of 16 the
  // lanes hold (imaginary, next real) and swap back at the end. Not even a multiple of 8: one element after the other.
  F64x2 a0 = {}, a1 = {}, a2 = {}, a3 = {};
  if (reinterpret_cast<uintptr_t>(src) % 8 != 0) {
    for (int32_t k = 0; k < len; ++k)
      a0 += LoadUnaligned<F64x2>(src + 2 * k);
    dst[0] = a0[0];
    dst[1] = a0[1];
    return;
  }
  const bool shifted = reinterpret_cast<uintptr_t>(src) & 8;
  const int32_t floats = 2 * len;
  int32_t i = 0;
  if (shifted) {
    // The first real part goes into lane 1, so each later load pairs an imaginary part in lane 0
    // with the next real part in lane 1.
    a0[1] = LoadScalar<double>(src);
    i = 1;
  }
  // Shifted, the last imaginary part stays out of the blocks and is added alone at the end.
  const int32_t last = shifted ? floats - 1 : floats;
  if (last - i >= 8) {
    for (; last - i >= 8; i += 8) {
      a0 += LoadUnaligned<F64x2>(src + i);
      a1 += LoadUnaligned<F64x2>(src + i + 2);
      a2 += LoadUnaligned<F64x2>(src + i + 4);
      a3 += LoadUnaligned<F64x2>(src + i + 6);
    }
    a0 = (a0 + a2) + (a1 + a3);
  }
  if (last - i >= 4) {
    a0 += LoadUnaligned<F64x2>(src + i);
    a0 += LoadUnaligned<F64x2>(src + i + 2);
    i += 4;
  }
  if (last - i >= 2) {
    a0 += LoadUnaligned<F64x2>(src + i);
    i += 2;
  }
  // Example: len 3 shifted puts re0 in lane 1, one block of 4 loads (im0, re1) and (im1, re2), and
  // im2 goes into lane 0 before the lanes swap into dst.
  if (shifted) {
    a0[0] += LoadScalar<double>(src + i);
    dst[0] = a0[1];
    dst[1] = a0[0];
  } else {
    dst[0] = a0[0];
    dst[1] = a0[1];
  }
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

double SumF64Core_Sse2(const double * src, int32_t len)
{
  return SumDoubles(src, len);
}

double SumF32ByHintCore_Sse2(const float * src, int32_t len)
{
  return SumFloats(src, len);
}

void SumF32Block_Sse2(const float * p, int32_t count, float * sums)
{
  SumBlock<false>(p, count, sums);
}

void SumF32BlockAligned_Sse2(const float * p, int32_t count, float * sums)
{
  SumBlock<true>(p, count, sums);
}

double SumI16ToF64Core_Sse2(const int16_t * src, int32_t len)
{
  return SumShorts(src, len, 1);
}

void SumCplxI16ToF64Core_Sse2(const int16_t * src, int32_t len, double * dst)
{
  dst[0] = SumShorts(src, len, 2);
  dst[1] = SumShorts(src + 1, len, 2);
}

int32_t ScaleSumToI32_Sse2(double sum, int32_t scaleFactor)
{
  return Scaled(sum, scaleFactor);
}

void ScaleCplxSumToI32_Sse2(double re, double im, int32_t * dst, int32_t scaleFactor)
{
  dst[0] = Scaled(re, scaleFactor);
  dst[1] = Scaled(im, scaleFactor);
}

void SumCplxF32ToF64Core_Sse2(const float * src, int32_t len, double * dst)
{
  SumComplexFloats(src, len, dst);
}

void SumCplxF64Core_Sse2(const double * src, int32_t len, double * dst)
{
  SumComplexDoubles(src, len, dst);
}

} // extern "C"
