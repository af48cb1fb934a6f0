// The convolution cores of slots 1 to 5, SSE2-level code: four outputs per
// step, each tap broadcast to four lanes once per call, every sum in the
// order its routine fixes. Taps beyond an output's own range in the
// triangular routines multiply a zero sample, as the four-lane steps do.
#include "codec-engine/filter/convolution/convolution_cores.h"

#include "codec-engine/core/lanes.h"

namespace engine::ENGINE_LEVEL {
namespace {

inline F32x4 Broadcast(float value)
{
  return F32x4{ value, value, value, value };
}

// The broadcast taps, kept in the caller's scratch from the next boundary
// of the alignment strictly above it.
template <uintptr_t alignment = 64>
F32x4 * BroadcastTaps(const float * src1, int32_t taps, void * scratch)
{
  F32x4 * out =
    reinterpret_cast<F32x4 *>((reinterpret_cast<uintptr_t>(scratch) + alignment) & ~(alignment - 1));
  for (int32_t k = 0; k < taps; ++k)
    out[k] = Broadcast(src1[k]);
  return out;
}

// src2[i + m - k] for lanes m = 0 .. 3, a zero where that index is negative
// (the triangular routines read nothing before src2).
F32x4 Window(const float * src2, int32_t i, int32_t k)
{
  const int32_t first = i - k;
  if (first >= 0)
    return LoadUnaligned<F32x4>(src2 + first);
  F32x4 w{};
  for (int32_t m = -first; m < 4; ++m)
    w[m] = src2[first + m];
  return w;
}

// The outputs i .. i+3 of a shape whose every term is in range, summed by
// the shape's rule over the products p[k].
template <int32_t taps, class Rule>
void ShapeOutputs(const F32x4 * tap, const float * src2, float * dst, int32_t outputs, Rule rule)
{
  for (int32_t i = 0; i < outputs; i += 4) {
    F32x4 p[taps];
    for (int32_t k = 0; k < taps; ++k)
      p[k] = tap[k] * LoadUnaligned<F32x4>(src2 + i - k);
    StoreUnaligned(dst + i, rule(p));
  }
}

// (A0 + A1) + (A2 + A3), A_r the sum from +0 of p_r, p_(r+4) ... up to
// the last tap.
F32x4 InterleavedQuarters(const F32x4 * p, int32_t taps)
{
  F32x4 a[4] = {};
  for (int32_t k = 0; k < taps; ++k)
    a[k % 4] = a[k % 4] + p[k];
  return (a[0] + a[1]) + (a[2] + a[3]);
}

// Outputs 4g .. 4g+3 of a triangular shape take taps 0 .. 4g+3: the quarter
// sums run over the taps whose windows lie inside src2, then over the three
// that reach before it.
void Triangular(const float * src1, const float * src2, float * dst, int32_t n, void * scratch)
{
  const F32x4 * tap = BroadcastTaps(src1, n, scratch);
  StoreUnaligned(dst, (tap[0] * Window(src2, 0, 0) + tap[1] * Window(src2, 0, 1)) +
                        (tap[2] * Window(src2, 0, 2) + tap[3] * Window(src2, 0, 3)));
  for (int32_t i = 4; i < n; i += 4) {
    F32x4 a0{}, a1{}, a2{}, a3{};
    for (int32_t k = 0; k <= i; k += 4) {
      a0 = a0 + tap[k] * LoadUnaligned<F32x4>(src2 + i - k);
      if (k < i) {
        a1 = a1 + tap[k + 1] * LoadUnaligned<F32x4>(src2 + i - k - 1);
        a2 = a2 + tap[k + 2] * LoadUnaligned<F32x4>(src2 + i - k - 2);
        a3 = a3 + tap[k + 3] * LoadUnaligned<F32x4>(src2 + i - k - 3);
      }
    }
    a1 = a1 + tap[i + 1] * Window(src2, i, i + 1);
    a2 = a2 + tap[i + 2] * Window(src2, i, i + 2);
    a3 = a3 + tap[i + 3] * Window(src2, i, i + 3);
    StoreUnaligned(dst + i, (a0 + a1) + (a2 + a3));
  }
}

// Q_m = (p_m + p_(m+1)) + (p_(m+2) + p_(m+3)).
F32x4 Quad(const F32x4 * p, int32_t m)
{
  return (p[m] + p[m + 1]) + (p[m + 2] + p[m + 3]);
}

template <bool pairedQuads>
void Shape16x56(const float * src1, const float * src2, float * dst, void * scratch)
{
  ShapeOutputs<16>(BroadcastTaps(src1, 16, scratch), src2, dst, 40, [](const F32x4 * p) {
    if (pairedQuads)
      return (Quad(p, 0) + Quad(p, 4)) + (Quad(p, 8) + Quad(p, 12));
    return ((Quad(p, 0) + Quad(p, 12)) + Quad(p, 8)) + Quad(p, 4);
  });
}

// The equal-length triangle, from the newest tap down in pairs: for group
// g, ((p(4g+3) + p(4g+2)) + (p(4g+1) + p(4g))) + (p(4g-1) + p(4g-2)) ...
void Equal(const float * src1, const float * src2, float * dst, int32_t n)
{
  for (int32_t i = 0; i < n; i += 4) {
    const int32_t top = i + 3;
    auto product = [&](int32_t k) { return Broadcast(src1[k]) * Window(src2, i, k); };
    F32x4 sum = (product(top) + product(top - 1)) + (product(top - 2) + product(top - 3));
    for (int32_t k = top - 4; k >= 1; k -= 2)
      sum = sum + (product(k) + product(k - 1));
    StoreUnaligned(dst + i, sum);
  }
}

// The fixed sums of 5, 7, 11 and 17 taps, four outputs at a time.
template <int32_t taps>
F32x4 FixedSum(const F32x4 * p)
{
  if constexpr (taps == 5)
    return (p[4] + (p[0] + p[1])) + (p[2] + p[3]);
  else if constexpr (taps == 7)
    return (p[6] + (p[0] + p[1])) + ((p[4] + p[5]) + (p[2] + p[3]));
  else if constexpr (taps == 11)
    return ((p[10] + (p[0] + p[1])) + ((p[2] + p[3]) + (p[4] + p[5]))) + ((p[6] + p[7]) + (p[8] + p[9]));
  else
    return (((p[16] + (p[0] + p[1])) + (p[14] + p[15])) + ((p[10] + p[11]) + (p[12] + p[13]))) +
           (((p[6] + p[7]) + (p[8] + p[9])) + ((p[2] + p[3]) + (p[4] + p[5])));
}

template <int32_t taps>
void FixedCore(const float * src1, const float * src2, float * dst, int32_t outputs)
{
  F32x4 tap[taps];
  for (int32_t k = 0; k < taps; ++k)
    tap[k] = Broadcast(src1[k]);
  ShapeOutputs<taps>(tap, src2, dst, outputs, FixedSum<taps>);
}

// Any length with every term in range. Groups of four outputs take four
// sums E, F, G, H over the taps L-1, L-5 ... (the r = L mod 4 lowest taps,
// highest first, closing E); a tail of four outputs takes one running sum
// from the top tap down, a tail of one to three two interleaved sums.
void GeneralCore(const float * src1, int32_t taps, const float * src2, float * dst, int32_t outputs)
{
  const int32_t r = taps % 4;
  int32_t tail = outputs % 4;
  if (tail == 0 && r == 0)
    tail = 4;
  int32_t i = 0;
  for (; outputs - i > tail; i += 4) {
    auto product = [&](int32_t k) { return Broadcast(src1[k]) * LoadUnaligned<F32x4>(src2 + i - k); };
    F32x4 e{}, f{}, g{}, h{};
    for (int32_t k = taps - 1; k >= r + 3; k -= 4) {
      e = e + product(k);
      f = f + product(k - 1);
      g = g + product(k - 2);
      h = h + product(k - 3);
    }
    for (int32_t k = r - 1; k >= 0; --k)
      e = e + product(k);
    StoreUnaligned(dst + i, (h + g) + (f + e));
  }
  for (; i < outputs; ++i) {
    auto product = [&](int32_t k) { return src1[k] * src2[i - k]; };
    if (tail == 4) {
      float sum = 0.0f;
      for (int32_t k = taps - 1; k >= 0; --k)
        sum = sum + product(k);
      dst[i] = sum;
      continue;
    }
    float s = 0.0f, t = 0.0f;
    int32_t k = taps - 1;
    for (; k >= 1; k -= 2) {
      s = s + product(k);
      t = t + product(k - 1);
    }
    dst[i] = k == 0 ? (s + t) + product(0) : s + t;
  }
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

void ConvolveF32Shape4x45_Sse2(const float * src1, const float * src2, float * dst)
{
  const F32x4 tap[4] = { Broadcast(src1[0]), Broadcast(src1[1]), Broadcast(src1[2]), Broadcast(src1[3]) };
  auto rule = [](const F32x4 * p) { return (p[0] + p[1]) + (p[2] + p[3]); };
  ShapeOutputs<4>(tap, src2, dst, 40, rule);
  dst[40] = (src1[0] * src2[40] + src1[1] * src2[39]) + (src1[2] * src2[38] + src1[3] * src2[37]);
}

void ConvolveF32Shape11x50_Sse2(const float * src1, const float * src2, float * dst, void * scratch)
{
  ShapeOutputs<11>(BroadcastTaps<16>(src1, 11, scratch), src2, dst, 40, [](const F32x4 * p) {
    return ((((p[9] + p[10]) + (p[7] + p[8])) + ((p[5] + p[6]) + (p[3] + p[4]))) + p[0]) + (p[1] + p[2]);
  });
}

void ConvolveF32Shape16x56_Sse2(const float * src1, const float * src2, float * dst, void * scratch)
{
  Shape16x56<false>(src1, src2, dst, scratch);
}

void ConvolveF32Shape16x56_Sse3(const float * src1, const float * src2, float * dst, void * scratch)
{
  Shape16x56<true>(src1, src2, dst, scratch);
}

void ConvolveF32Shape31x70_Sse2(const float * src1, const float * src2, float * dst, void * scratch)
{
  ShapeOutputs<31>(BroadcastTaps(src1, 31, scratch), src2, dst, 40,
                   [](const F32x4 * p) { return InterleavedQuarters(p, 31); });
}

void ConvolveF32Shape31x110_Sse2(const float * src1, const float * src2, float * dst, void * scratch)
{
  ShapeOutputs<31>(BroadcastTaps(src1, 31, scratch), src2, dst, 80,
                   [](const F32x4 * p) { return InterleavedQuarters(p, 31); });
}

void ConvolveF32Shape40x40_Sse2(const float * src1, const float * src2, float * dst, void * scratch)
{
  Triangular(src1, src2, dst, 40, scratch);
}

void ConvolveF32Shape60x60_Sse2(const float * src1, const float * src2, float * dst, void * scratch)
{
  Triangular(src1, src2, dst, 60, scratch);
}

void ConvolveF32Equal_Sse2(const float * src1, const float * src2, float * dst, int32_t n)
{
  Equal(src1, src2, dst, n);
}

void ConvolveF32Equal_Ssse3(const float * src1, const float * src2, float * dst, int32_t n)
{
  Equal(src1, src2, dst, n);
}

void ConvolveF32Core_Ssse3(const float * src1, int32_t len1, const float * src2, float * dst, int32_t dstLen)
{
  if (dstLen % 4 == 0) {
    switch (len1) {
      case 5: FixedCore<5>(src1, src2, dst, dstLen); return;
      case 7: FixedCore<7>(src1, src2, dst, dstLen); return;
      case 11: FixedCore<11>(src1, src2, dst, dstLen); return;
      case 17: FixedCore<17>(src1, src2, dst, dstLen); return;
      default: break;
    }
  }
  GeneralCore(src1, len1, src2, dst, dstLen);
}

} // extern "C"
