// The float and double square-root cores of slots 1 to 5. They need SSE2
// only; the copies differ in block size, in which address they align and in
// how they refine the estimate.
#include "codec-engine/square_root/square_root.h"

#include "codec-engine/square_root/root_lanes.h"
#include "codec-engine/vector/arithmetic/traverse.h"

namespace engine::ENGINE_LEVEL {
namespace {

constexpr float smallestNormalF32 = 1.17549435e-38f;
constexpr double smallestNormalF64 = 2.2250738585072014e-308;

inline bool AddressBits(const void * p, int32_t i, size_t size, uintptr_t bits)
{
  return (reinterpret_cast<uintptr_t>(p) + static_cast<uintptr_t>(i) * size) & bits;
}

// ---- Floats -----------------------------------------------------------------

// How a float core walks and when a block leaves the estimate.
struct FloatMethod
{
  int32_t vectors;     // 16-byte vectors per block
  bool anchorSource;   // leading elements align the source, else the destination
  bool minimumTest;    // SSE2: a lane below the smallest normal or a NaN
                       // step sends the block to the exact root; else an
                       // infinite or NaN half-step does
};

constexpr FloatMethod floatSse2 = { 2, true, true };
constexpr FloatMethod floatSse3 = { 4, false, false };

// One Newton step on the estimate: sqrt(x) = x / sqrt(x) refined.
template <const FloatMethod & method>
inline F32x4 RefinedRoot(F32x4 x, I32x4 & leave)
{
  const F32x4 y = RootEstimate(x);
  const F32x4 t = x * y;
  const F32x4 u = t * y;
  if (method.minimumTest) {
    leave |= (I32x4)(x < smallestNormalF32) | (I32x4)(u != u);
    return (3.0f - u) * (t * 0.5f);
  }
  const F32x4 h = t * -0.5f;
  const I32x4 exponent = (I32x4)h & 0x7F800000;
  leave |= exponent == 0x7F800000;
  return h * (u - 3.0f);
}

template <const FloatMethod & method>
int32_t FloatRoots(const float * src, float * dst, int32_t n)
{
  CallerMxcsr caller;
  const uint32_t working = caller.Word() & ~mxcsrDenormalsAreZero;
  if ((working | 0x1F80) == working)
    _mm_setcsr(working);
  bool negative = false;
  const auto single = [&](int32_t i) {
    const float x = Get(src, i);
    negative |= x < 0.0f;
    Put(dst, i, ExactRoot(x));
  };
  const auto exact = [&](int32_t i) {
    const F32x4 x = LoadUnaligned<F32x4>(src + i);
    negative |= AnyLane(x < 0.0f);
    StoreUnaligned(dst + i, ExactRoot(x));
  };
  const void * anchor = method.anchorSource ? static_cast<const void *>(src) : dst;
  int32_t i = 0;
  while (i < n && AddressBits(anchor, i, sizeof(float), 0xC))
    single(i++);
  constexpr int32_t block = 4 * method.vectors;
  for (; n - i >= block; i += block) {
    F32x4 roots[method.vectors];
    I32x4 leave = {};
    for (int32_t v = 0; v < method.vectors; ++v)
      roots[v] = RefinedRoot<method>(LoadUnaligned<F32x4>(src + i + 4 * v), leave);
    if (AnyLane(leave)) {
      for (int32_t v = 0; v < method.vectors; ++v)
        exact(i + 4 * v);
    } else {
      for (int32_t v = 0; v < method.vectors; ++v)
        StoreUnaligned(dst + i + 4 * v, roots[v]);
    }
  }
  for (; n - i >= 4; i += 4)
    exact(i);
  for (; i < n; ++i)
    single(i);
  return negative;
}

// ---- Doubles ----------------------------------------------------------------

// x = x' * 4^k exactly, 0.5 <= x' < 2: the mantissa and the lowest exponent
// bit kept under the exponent of 0.5.
struct Reduced
{
  F64x2 value;
  I64x2 k;
};

inline Reduced Reduce(F64x2 x)
{
  const I64x2 bits = (I64x2)x;
  const I64x2 reduced = (bits & 0x001FFFFFFFFFFFFFll) | 0x3FE0000000000000ll;
  return Reduced{ (F64x2)reduced, ((bits >> 52) - (reduced >> 52)) >> 1 };
}

// r * 2^k by the exponent field.
inline F64x2 Scale(F64x2 r, I64x2 k)
{
  return (F64x2)((I64x2)r + (k << 52));
}

// Two refinements in double of the float estimate.
inline F64x2 PairRoot(F64x2 x)
{
  const Reduced reduced = Reduce(x);
  const F64x2 xr = reduced.value;
  const F64x2 y0 = WidenLow(RootEstimate((F32x4)_mm_cvtpd_ps((__m128d)xr)));
  const F64x2 m = (y0 * y0 * xr - 3.0) * (0.5 * y0);
  const F64x2 s = xr * m;
  const F64x2 p = m * s;
  return Scale((p - 3.0) * (0.5 * s), reduced.k);
}

// The SSE2 method (leading element by the source) and the SSE4.1 one (by
// the destination): pairs of positive normal finite values are estimated.
template <bool anchorSource>
int32_t PairRoots(const double * src, double * dst, int32_t n)
{
  CallerMxcsr caller;
  SqrtF64FpSetup_Sse2();
  bool negative = false;
  const auto single = [&](int32_t i) {
    const double x = Get(src, i);
    negative |= x < 0.0;
    Put(dst, i, ExactRoot(x));
  };
  const void * anchor = anchorSource ? static_cast<const void *>(src) : dst;
  int32_t i = 0;
  if (AddressBits(anchor, 0, sizeof(double), 8))
    single(i++);
  for (; n - i >= 2; i += 2) {
    const F64x2 x = LoadUnaligned<F64x2>(src + i);
    const auto normal = (x >= smallestNormalF64) & (x < __builtin_inf());
    if (AnyLane(~normal)) {
      negative |= AnyLane(x < 0.0);
      StoreUnaligned(dst + i, ExactRoot(x));
    } else {
      StoreUnaligned(dst + i, PairRoot(x));
    }
  }
  if (i < n)
    single(i);
  return negative;
}

// The SSE3 and SSSE3 method: four values at a time, one refinement in float
// and two in double.
inline void QuadRoots(F64x2 & a, F64x2 & b)
{
  const Reduced ra = Reduce(a), rb = Reduce(b);
  const F32x4 xf = Narrow(ra.value, rb.value);
  const F32x4 y0 = RootEstimate(xf);
  const F32x4 y1 = (y0 * y0 * xf - 3.0f) * (-0.5f * y0);
  const auto refine = [](F64x2 xr, F64x2 y) {
    const F64x2 y2 = (y * y * xr - 3.0) * (-0.5 * y);
    const F64x2 s = xr * y2;
    const F64x2 p = y2 * s;
    return (p - 3.0) * (-0.5 * s);
  };
  a = Scale(refine(ra.value, WidenLow(y1)), ra.k);
  b = Scale(refine(rb.value, WidenHigh(y1)), rb.k);
}

int32_t QuadRootsCore(const double * src, double * dst, int32_t n)
{
  CallerMxcsr caller;
  bool negative = false;
  const auto single = [&](int32_t i) {
    const double x = Get(src, i);
    negative |= x < 0.0;
    Put(dst, i, ExactRoot(x));
  };
  const auto exact = [&](int32_t i) {
    const F64x2 x = LoadUnaligned<F64x2>(src + i);
    negative |= AnyLane(x < 0.0);
    StoreUnaligned(dst + i, ExactRoot(x));
  };
  int32_t i = 0;
  if (AddressBits(dst, 0, sizeof(double), 8))
    single(i++);
  for (; n - i >= 4; i += 4) {
    int32_t report = 0;
    SqrtF64Block_Sse3(src + i, dst + i, &report);
    negative |= report != 0;
  }
  if (n - i >= 2) {
    exact(i);
    i += 2;
  }
  if (i < n)
    single(i);
  return negative;
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

int32_t SqrtF32Core_Sse2(const float * src, float * dst, int32_t n)
{
  return FloatRoots<floatSse2>(src, dst, n);
}

int32_t SqrtF32Core_Sse3(const float * src, float * dst, int32_t n)
{
  return FloatRoots<floatSse3>(src, dst, n);
}

uint32_t SqrtF64FpSetup_Sse2(void)
{
  const uint32_t word = _mm_getcsr();
  const uint32_t kept = word & ~mxcsrDenormalsAreZero;
  const uint32_t working = (word & ~(mxcsrDenormalsAreZero | 0x1u)) | 0x180u;
  if (kept != working)
    _mm_setcsr(working);
  return kept;
}

int32_t SqrtF64Core_Sse2(const double * src, double * dst, int32_t n)
{
  return PairRoots<true>(src, dst, n);
}

int32_t SqrtF64Core_Sse41(const double * src, double * dst, int32_t n)
{
  return PairRoots<false>(src, dst, n);
}

void SqrtF64Block_Sse3(const double * src, double * dst, int32_t * negative)
{
  F64x2 a = LoadUnaligned<F64x2>(src), b = LoadUnaligned<F64x2>(src + 2);
  const auto ordinary = [](F64x2 x) { return (x > smallestNormalF64) & (x < __builtin_inf()); };
  if (AnyLane(~(ordinary(a) & ordinary(b)))) {
    if (AnyLane(a < 0.0) || AnyLane(b < 0.0))
      *negative = 1;
    StoreUnaligned(dst, ExactRoot(a));
    StoreUnaligned(dst + 2, ExactRoot(b));
    return;
  }
  QuadRoots(a, b);
  StoreUnaligned(dst, a);
  StoreUnaligned(dst + 2, b);
}

int32_t SqrtF64Core_Sse3(const double * src, double * dst, int32_t n)
{
  return QuadRootsCore(src, dst, n);
}

}
