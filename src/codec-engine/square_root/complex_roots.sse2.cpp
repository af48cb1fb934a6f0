// Square roots of complex float and double vectors, slots 1 to 5. They need
// SSE2 only; the float copies differ in group size, in which address they
// align and in how they read the signs of the parts.
#include "codec-engine/square_root/square_root.h"

#include "codec-engine/square_root/root_lanes.h"
#include "codec-engine/vector/arithmetic/traverse.h"

#include <string.h>

namespace engine::ENGINE_LEVEL {
namespace {

constexpr float smallestNormal = 1.17549435e-38f;

inline F32x4 Abs(F32x4 x)
{
  return (F32x4)((I32x4)x & 0x7FFFFFFF);
}

inline F32x4 Select(I32x4 mask, F32x4 yes, F32x4 no)
{
  return (F32x4)(((I32x4)yes & mask) | ((I32x4)no & ~mask));
}

// The two methods of the float core.
struct ComplexMethod
{
  int32_t group;        // elements per step (4 or 8)
  bool anchorSource;    // the leading element aligns the source (SSE2 copy)
  bool signBits;        // exchange and negate by sign bits (eight-element
                        // method), else by ordered tests
};

constexpr ComplexMethod fourSse2 = { 4, true, false };
constexpr ComplexMethod fourSse41 = { 4, false, false };
constexpr ComplexMethod eight = { 8, false, true };

// One vector of four elements as real and imaginary lanes.
struct Parts
{
  F32x4 x;
  F32x4 y;
};

// s and q of four lanes on the exact path: q = |b| / s, with 0.5 for a zero s.
inline void ExactParts(F32x4 a, F32x4 b, F32x4 S, F32x4 & s, F32x4 & q)
{
  s = ExactRoot(ExactRoot(S) + Abs(a));
  q = Abs(b) / Select(s == 0.0f, F32x4{} + 0.5f, s);
}

// s and q of four lanes from the refined estimates of 1/sqrt(S) and
// 1/sqrt(t); a zero S gives (+0, +0).
inline void EstimatedParts(F32x4 a, F32x4 b, F32x4 S, F32x4 & s, F32x4 & q)
{
  const I32x4 zero = S == 0.0f;
  const F32x4 Sy = Select(zero, F32x4{} + 3.0f, S);
  const F32x4 y = RootEstimate(Sy);
  const F32x4 r = (Sy * y * 0.5f) * (3.0f - (Sy * y) * y);
  const F32x4 t = Abs(a) + r;
  const F32x4 y2 = RootEstimate(t);
  const F32x4 w = Select(zero, F32x4{}, (y2 * 0.5f) * (3.0f - t * y2 * y2));
  s = t * w;
  q = Abs(b) * w;
}

// The roots of one group of vectors.
template <const ComplexMethod & method>
void GroupRoots(Parts * parts)
{
  constexpr int32_t vectors = method.group / 4;
  F32x4 a[vectors], b[vectors], S[vectors];
  I32x4 tiny = {};
  for (int32_t v = 0; v < vectors; ++v) {
    a[v] = parts[v].x * 0.5f;
    b[v] = parts[v].y * 0.5f;
    S[v] = a[v] * a[v] + b[v] * b[v];
    tiny |= method.signBits ? S[v] < smallestNormal : (S[v] > 0.0f) & (S[v] < smallestNormal);
  }
  const bool exact = AnyLane(tiny);
  for (int32_t v = 0; v < vectors; ++v) {
    F32x4 s, q;
    if (exact)
      ExactParts(a[v], b[v], S[v], s, q);
    else
      EstimatedParts(a[v], b[v], S[v], s, q);
    const I32x4 exchange = method.signBits ? (I32x4)a[v] < 0 : ~(0.0f <= a[v]);
    const F32x4 real = Select(exchange, q, s);
    F32x4 imaginary = Select(exchange, s, q);
    if (method.signBits) {
      imaginary = (F32x4)((I32x4)imaginary ^ ((I32x4)b[v] & (int32_t)0x80000000));
    } else {
      const F32x4 negated = imaginary - imaginary - imaginary;
      imaginary = Select(b[v] < 0.0f, negated, imaginary);
    }
    parts[v] = Parts{ real, imaginary };
  }
}

// One group of elements through the method, to separate parts.
template <const ComplexMethod & method>
void Block(const ComplexF32 * in, float * re, float * im)
{
  Parts parts[2];
  for (int32_t v = 0; v < method.group / 4; ++v) {
    const F32x4 low = LoadUnaligned<F32x4>(in + 4 * v), high = LoadUnaligned<F32x4>(in + 4 * v + 2);
    parts[v] = Parts{ __builtin_shufflevector(low, high, 0, 2, 4, 6), __builtin_shufflevector(low, high, 1, 3, 5, 7) };
  }
  GroupRoots<method>(parts);
  for (int32_t v = 0; v < method.group / 4; ++v) {
    StoreUnaligned(re + 4 * v, parts[v].x);
    StoreUnaligned(im + 4 * v, parts[v].y);
  }
}

// count (1 to the group) elements from src through one step, spare lanes
// filled by `spare` or by copies of the first element; only count stored.
template <const ComplexMethod & method>
void Step(const ComplexF32 * src, ComplexF32 * dst, int32_t count, bool spareCopies)
{
  ComplexF32 in[8];
  for (int32_t k = 0; k < method.group; ++k)
    in[k] = k < count ? Get(src, k) : spareCopies ? Get(src, k % count) : ComplexF32{ 3.0f, 3.0f };
  float re[8], im[8];
  if (method.group == 8)
    SqrtComplexF32Block_Sse3(in, re, im);
  else
    SqrtComplexF32Block_Sse2(in, re, im);
  ComplexF32 out[8];
  for (int32_t k = 0; k < method.group; ++k)
    out[k] = ComplexF32{ re[k], im[k] };
  memcpy(static_cast<void *>(dst), out, count * sizeof(ComplexF32));
}

// The leading element of the eight-element method, with scalar exact roots.
ComplexF32 LeadingRoot(ComplexF32 z)
{
  const float a = z.re * 0.5f, b = z.im * 0.5f;
  const float S = a * a + b * b;
  if (S == 0.0f)
    return ComplexF32{ 0.0f, 0.0f };
  const float s = ExactRoot(ExactRoot(S) + __builtin_fabsf(a));
  const float q = __builtin_fabsf(b) / s;
  const bool exchange = !(a >= 0.0f);
  const float imaginary = exchange ? s : q;
  return ComplexF32{ exchange ? q : s, b >= 0.0f ? imaginary : 0.0f - imaginary };
}

template <const ComplexMethod & method>
void ComplexFloatRoots(const ComplexF32 * src, ComplexF32 * dst, int32_t n)
{
  const void * anchor = method.anchorSource ? static_cast<const void *>(src) : dst;
  int32_t i = 0;
  if (reinterpret_cast<uintptr_t>(anchor) & 8) {
    if (method.signBits)
      Put(dst, 0, LeadingRoot(Get(src, 0)));
    else
      Step<method>(src, dst, 1, false);
    i = 1;
  }
  for (; n - i >= method.group; i += method.group)
    Step<method>(src + i, dst + i, method.group, false);
  if (method.signBits) {
    if (i < n)
      Step<method>(src + i, dst + i, n - i, true);
    return;
  }
  if (n - i >= 2) {
    Step<method>(src + i, dst + i, 2, false);
    i += 2;
  }
  if (i < n)
    Step<method>(src + i, dst + i, 1, false);
}

// ---- Doubles ----------------------------------------------------------------

inline F64x2 Abs(F64x2 x)
{
  return (F64x2)((I64x2)x & 0x7FFFFFFFFFFFFFFFll);
}

inline F64x2 Select(I64x2 mask, F64x2 yes, F64x2 no)
{
  return (F64x2)(((I64x2)yes & mask) | ((I64x2)no & ~mask));
}

// (s, q) placed by the sign of a and the imaginary part negated for b < 0.
inline void Place(F64x2 a, F64x2 b, F64x2 s, F64x2 q, F64x2 & real, F64x2 & imaginary)
{
  const I64x2 exchange = a < 0.0;
  real = Select(exchange, q, s);
  const F64x2 im = Select(exchange, s, q);
  imaginary = Select(b < 0.0, im - im - im, im);
}

void ComplexDoubleRoots(const ComplexF64 * src, ComplexF64 * dst, int32_t n)
{
  int32_t i = 0;
  for (; n - i >= 2; i += 2) {
    const F64x2 first = LoadUnaligned<F64x2>(src + i), second = LoadUnaligned<F64x2>(src + i + 1);
    const F64x2 a = __builtin_shufflevector(first, second, 0, 2) * 0.5;
    const F64x2 b = __builtin_shufflevector(first, second, 1, 3) * 0.5;
    const F64x2 t = Abs(a) + ExactRoot(a * a + b * b);
    const F64x2 s = ExactRoot(t);
    const F64x2 sPrime = Select(t == 0.0, F64x2{} + 0.5, s);
    // One division for both reciprocals.
    const F64x2 d = F64x2{} + 1.0 / (sPrime[0] * sPrime[1]);
    const F64x2 reciprocal = __builtin_shufflevector(sPrime, sPrime, 1, 0) * d;
    F64x2 real, imaginary;
    Place(a, b, s, Abs(b) * reciprocal, real, imaginary);
    StoreUnaligned(dst + i, __builtin_shufflevector(real, imaginary, 0, 2));
    StoreUnaligned(dst + i + 1, __builtin_shufflevector(real, imaginary, 1, 3));
  }
  if (i < n) {
    const ComplexF64 z = Get(src, i);
    const F64x2 a = F64x2{} + z.re * 0.5, b = F64x2{} + z.im * 0.5;
    const F64x2 t = Abs(a) + ExactRoot(a * a + b * b);
    const F64x2 s = ExactRoot(t);
    F64x2 real, imaginary;
    Place(a, b, s, Abs(b) / Select(t == 0.0, F64x2{} + 0.5, s), real, imaginary);
    Put(dst, i, ComplexF64{ real[0], imaginary[0] });
  }
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

void SqrtComplexF32Block_Sse2(const ComplexF32 * src, float * re, float * im)
{
  Block<fourSse2>(src, re, im);
}

void SqrtComplexF32Block_Sse3(const ComplexF32 * src, float * re, float * im)
{
  Block<eight>(src, re, im);
}

void SqrtComplexF32Core_Sse2(const ComplexF32 * src, ComplexF32 * dst, int32_t n)
{
  ComplexFloatRoots<fourSse2>(src, dst, n);
}

void SqrtComplexF32Core_Sse41(const ComplexF32 * src, ComplexF32 * dst, int32_t n)
{
  ComplexFloatRoots<fourSse41>(src, dst, n);
}

void SqrtComplexF32Core_Sse3(const ComplexF32 * src, ComplexF32 * dst, int32_t n)
{
  ComplexFloatRoots<eight>(src, dst, n);
}

void SqrtComplexF64Core_Sse2(const ComplexF64 * src, ComplexF64 * dst, int32_t n)
{
  ComplexDoubleRoots(src, dst, n);
}

}
