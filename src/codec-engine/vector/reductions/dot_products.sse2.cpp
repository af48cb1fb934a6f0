// The SIMD dot-product cores. Each float form fixes its order of additions
// by the addresses of its vectors; all need SSE2 only.
#include "codec-engine/vector/reductions/dot_products.h"

#include "codec-engine/core/lanes.h"
#include "codec-engine/vector/arithmetic/saturate.h"

#include <utility>

namespace engine::ENGINE_LEVEL {
namespace {

inline bool Aligned16(const void * p)
{
  return reinterpret_cast<uintptr_t>(p) % 16 == 0;
}

inline bool Aligned4(const void * p)
{
  return reinterpret_cast<uintptr_t>(p) % 4 == 0;
}

inline float Product(const float * a, const float * b, int32_t i)
{
  return LoadScalar<float>(a + i) * LoadScalar<float>(b + i);
}

// The sixteen single-precision lane sums, L_(4g+j) in lane j of group g;
// four named groups, so that they stay in registers.
class LaneSums
{
  public:
    // A block of 4, 8, 12 or 16 elements from i: element k to L_k.
    template <int width>
    void Block(const float * a, const float * b, int32_t i)
    {
      g0 += Products(a, b, i);
      if constexpr (width >= 8)
        g1 += Products(a, b, i + 4);
      if constexpr (width >= 12)
        g2 += Products(a, b, i + 8);
      if constexpr (width >= 16)
        g3 += Products(a, b, i + 12);
    }

    void ToFirst(float p) { g0[0] += p; }

    // Elements i, i + 2, ... to L0 and i + 1, i + 3, ... to L1; a single
    // last one to L0.
    void Pairs(const float * a, const float * b, int32_t i, int32_t n)
    {
      float l0 = g0[0];
      float l1 = g0[1];
      for (; n - i >= 2; i += 2) {
        l0 += Product(a, b, i);
        l1 += Product(a, b, i + 1);
      }
      if (i < n)
        l0 += Product(a, b, i);
      g0[0] = l0;
      g0[1] = l1;
    }

    float Combined() const
    {
      const F32x4 t = (g0 + g1) + (g2 + g3);
      return (t[1] + t[3]) + (t[0] + t[2]);
    }

  private:
    static F32x4 Products(const float * a, const float * b, int32_t i)
    {
      return LoadUnaligned<F32x4>(a + i) * LoadUnaligned<F32x4>(b + i);
    }

    F32x4 g0 = {};
    F32x4 g1 = {};
    F32x4 g2 = {};
    F32x4 g3 = {};
};

// Up to 15 elements: even and odd sums, an odd last element to the odd one.
float ShortSum(const float * a, const float * b, int32_t n)
{
  float even = 0.0f;
  float odd = 0.0f;
  int32_t i = 0;
  for (; n - i >= 2; i += 2) {
    even += Product(a, b, i);
    odd += Product(a, b, i + 1);
  }
  if (i < n)
    odd += Product(a, b, i);
  return odd + even;
}

// Blocks of width while at least `least` elements remain, from i.
template <int width>
int32_t Blocks(LaneSums & sums, const float * a, const float * b, int32_t i, int32_t n, int32_t least)
{
  for (; n - i >= least; i += width)
    sums.Block<width>(a, b, i);
  return i;
}

enum class Form
{
  Sse2,
  Sse3,
  Ssse3
};

template <Form form>
float DotProduct(const float * a, const float * b, int32_t n)
{
  if (n <= 15)
    return ShortSum(a, b, n);
  LaneSums sums;
  int32_t i = 0;
  if (Aligned16(a) && Aligned16(b)) {
    i = Blocks<16>(sums, a, b, i, n, 16);
  } else if constexpr (form == Form::Ssse3) {
    if (Aligned4(a) && Aligned4(b)) {
      if (!Aligned16(b) && Aligned16(a))
        std::swap(a, b);
      for (; !Aligned16(b + i); ++i)
        sums.ToFirst(Product(a, b, i));
      if (Aligned16(a + i)) {
        i = Blocks<16>(sums, a, b, i, n, 16);
      } else {
        sums.Block<4>(a, b, i);
        i = Blocks<12>(sums, a, b, i + 4, n, 16);
      }
    }
  } else {
    if (!Aligned4(b) && Aligned4(a))
      std::swap(a, b);
    if (!Aligned4(b)) {
      for (; i < n; ++i)
        sums.ToFirst(Product(a, b, i));
      return sums.Combined();
    }
    for (; !Aligned16(b + i); ++i)
      sums.ToFirst(Product(a, b, i));
    const uintptr_t phase = reinterpret_cast<uintptr_t>(a + i) % 16;
    if (form == Form::Sse3 || phase == 0)
      i = Blocks<16>(sums, a, b, i, n, 16);
    else if (phase == 4 || phase == 12)
      i = Blocks<8>(sums, a, b, i, n, 8);
    else
      i = Blocks<12>(sums, a, b, i, n, 12);
  }
  sums.Pairs(a, b, i, n);
  return sums.Combined();
}

inline double WideProduct(const float * a, const float * b, int32_t i)
{
  return static_cast<double>(LoadScalar<float>(a + i)) * LoadScalar<float>(b + i);
}

// Two pairs of double partial sums: (D0, D1) and (D2, D3).
struct WideSums
{
  F64x2 low = {};
  F64x2 high = {};

  static F64x2 Products(const float * a, const float * b, int32_t i)
  {
    return F64x2{ WideProduct(a, b, i), WideProduct(a, b, i + 1) };
  }

  // Elements 0 to 3 of a block to D0..D3, 4 and 5 to D0 and D1.
  void Six(const float * a, const float * b, int32_t i)
  {
    low += Products(a, b, i);
    high += Products(a, b, i + 2);
    low += Products(a, b, i + 4);
  }

  double Combined() const { return (low[0] + high[0]) + (low[1] + high[1]); }
};

double WideDotProductSsse3(const float * a, const float * b, int32_t n)
{
  WideSums sums;
  int32_t i = 0;
  for (; n - i >= 6; i += 6)
    sums.Six(a, b, i);
  for (; i < n; ++i)
    sums.high[0] += WideProduct(a, b, i);
  return sums.Combined();
}

// A running sum X beside the partial sums: the first product when a lies
// 4 past a multiple of 8, the second half of every block of 12, and the
// tail from its last element back to its first.
double WideDotProductSse2(const float * a, const float * b, int32_t n)
{
  WideSums sums;
  double x = 0.0;
  int32_t i = 0;
  if (reinterpret_cast<uintptr_t>(a) & 4)
    x += WideProduct(a, b, i++);
  for (; n - i >= 12; i += 12) {
    sums.Six(a, b, i);
    for (int32_t k = 6; k < 12; ++k)
      x += WideProduct(a, b, i + k);
  }
  for (int32_t k = n - 1; k >= i; --k)
    x += WideProduct(a, b, k);
  return x + sums.Combined();
}

int64_t WordDotProduct(const int16_t * a, const int16_t * b, int32_t n)
{
  I64x2 wide = {};
  int32_t i = 0;
  for (; n - i >= 8; i += 8) {
    I32x4 low, high;
    MultiplyWide(LoadUnaligned<I16x8>(a + i), LoadUnaligned<I16x8>(b + i), low, high);
    wide += __builtin_convertvector(__builtin_shufflevector(low, low, 0, 1), I64x2);
    wide += __builtin_convertvector(__builtin_shufflevector(low, low, 2, 3), I64x2);
    wide += __builtin_convertvector(__builtin_shufflevector(high, high, 0, 1), I64x2);
    wide += __builtin_convertvector(__builtin_shufflevector(high, high, 2, 3), I64x2);
  }
  int64_t sum = wide[0] + wide[1];
  for (; i < n; ++i)
    sum += int32_t(LoadScalar<int16_t>(a + i)) * LoadScalar<int16_t>(b + i);
  return sum;
}

// ---- Complex and mixed-type products ----------------------------------------

// Real a times complex b: element k's products (a re(b), a im(b)) go to
// one complex lane of an accumulator of two.
inline F32x4 PairProducts(const float * a, const float * b, int32_t k)
{
  const float a0 = LoadScalar<float>(a + k), a1 = LoadScalar<float>(a + k + 1);
  return F32x4{ a0, a0, a1, a1 } * LoadUnaligned<F32x4>(b + 2 * k);
}

inline void ToFirstLane(F32x4 & acc, const float * a, const float * b, int32_t k)
{
  const float x = LoadScalar<float>(a + k);
  acc[0] += x * LoadScalar<float>(b + 2 * k);
  acc[1] += x * LoadScalar<float>(b + 2 * k + 1);
}

inline void StoreLanePairSum(F32x4 s, float * out)
{
  out[0] = s[0] + s[2];
  out[1] = s[1] + s[3];
}

// The products of four elements from i: elements i, i + 1 in `low`, i + 2,
// i + 3 in `high`, each as (a re(b), a im(b)).
inline void FourPairProducts(const float * a, const float * b, int32_t i, F32x4 & low, F32x4 & high)
{
  const F32x4 x = LoadUnaligned<F32x4>(a + i);
  low = __builtin_shufflevector(x, x, 0, 0, 1, 1) * LoadUnaligned<F32x4>(b + 2 * i);
  high = __builtin_shufflevector(x, x, 2, 2, 3, 3) * LoadUnaligned<F32x4>(b + 2 * i + 4);
}

// Slot 2: accumulators A and B; blocks of 12 (A B A B A B) or 6 (A B A)
// by b's address, the rest to A's first lane.
void RealCplxDotSse3(const float * a, const float * b, int32_t n, float * out)
{
  F32x4 A = {}, B = {};
  int32_t i = 0;
  const uintptr_t phase = reinterpret_cast<uintptr_t>(b) % 16;
  bool twelve = phase == 0;
  if (phase == 8) {
    ToFirstLane(A, a, b, i++);
    twelve = reinterpret_cast<uintptr_t>(a) % 4 == 0;
  }
  if (twelve) {
    for (; n - i >= 12; i += 12) {
      F32x4 p0, p1, p2, p3, p4, p5;
      FourPairProducts(a, b, i, p0, p1);
      FourPairProducts(a, b, i + 4, p2, p3);
      FourPairProducts(a, b, i + 8, p4, p5);
      A = ((A + p0) + p2) + p4;
      B = ((B + p1) + p3) + p5;
    }
  } else {
    for (; n - i >= 6; i += 6) {
      F32x4 p0, p1;
      FourPairProducts(a, b, i, p0, p1);
      A = (A + p0) + PairProducts(a, b, i + 4);
      B += p1;
    }
  }
  for (; i < n; ++i)
    ToFirstLane(A, a, b, i);
  StoreLanePairSum(A + B, out);
}

// Slot 1: accumulators A to D; blocks of 8 (A B C D) on a b at a multiple
// of 8 (after one element to A's first lane at 8 past 16), else blocks of
// 4 (A B); the rest to A's first lane.
void RealCplxDotSse2(const float * a, const float * b, int32_t n, float * out)
{
  F32x4 A = {}, B = {}, C = {}, D = {};
  int32_t i = 0;
  const uintptr_t phase = reinterpret_cast<uintptr_t>(b) % 16;
  if (phase == 8)
    ToFirstLane(A, a, b, i++);
  if (phase % 8 == 0) {
    for (; n - i >= 8; i += 8) {
      F32x4 p0, p1, p2, p3;
      FourPairProducts(a, b, i, p0, p1);
      FourPairProducts(a, b, i + 4, p2, p3);
      A += p0;
      B += p1;
      C += p2;
      D += p3;
    }
  } else {
    for (; n - i >= 4; i += 4) {
      F32x4 p0, p1;
      FourPairProducts(a, b, i, p0, p1);
      A += p0;
      B += p1;
    }
  }
  for (; i < n; ++i)
    ToFirstLane(A, a, b, i);
  StoreLanePairSum((A + B) + (C + D), out);
}

// Complex times complex in single precision: eight lane sums, the element's
// position in its pair choosing the half.
void CplxDotSse2(const float * a, const float * b, int32_t n, float * out)
{
  // When only a lies at a multiple of 8 the vectors trade roles, which
  // trades the two cross products between their sums.
  if (reinterpret_cast<uintptr_t>(b) % 8 != 0 && reinterpret_cast<uintptr_t>(a) % 8 == 0)
    std::swap(a, b);
  float p[4] = {}, q[4] = {};
  auto add = [&](int32_t i, int half) {
    const float ar = LoadScalar<float>(a + 2 * i), ai = LoadScalar<float>(a + 2 * i + 1);
    const float br = LoadScalar<float>(b + 2 * i), bi = LoadScalar<float>(b + 2 * i + 1);
    p[2 * half] += ar * br;
    p[2 * half + 1] += ai * bi;
    q[2 * half] += ar * bi;
    q[2 * half + 1] += ai * br;
  };
  int32_t i = 0;
  if (reinterpret_cast<uintptr_t>(b) % 16 == 8)
    add(i++, 0);
  for (; n - i >= 2; i += 2) {
    add(i, 0);
    add(i + 1, 1);
  }
  if (i < n)
    add(i, 0);
  out[0] = (p[0] + p[2]) - (p[1] + p[3]);
  out[1] = (q[0] + q[2]) + (q[1] + q[3]);
}

// Real a times complex b, exact products in two complex double sums U and
// V: the first element to U when a lies 4 past a multiple of 8, then blocks
// of 4 (U V U V), the rest to V.
void RealCplxDotToF64(const float * a, const float * b, int32_t n, double * out)
{
  F64x2 u = {}, v = {};
  auto product = [&](int32_t i) {
    const double x = LoadScalar<float>(a + i);
    return F64x2{ x * LoadScalar<float>(b + 2 * i), x * LoadScalar<float>(b + 2 * i + 1) };
  };
  int32_t i = 0;
  if (reinterpret_cast<uintptr_t>(a) & 4)
    u += product(i++);
  for (; n - i >= 4; i += 4) {
    u += product(i);
    v += product(i + 1);
    u += product(i + 2);
    v += product(i + 3);
  }
  for (; i < n; ++i)
    v += product(i);
  out[0] = u[0] + v[0];
  out[1] = u[1] + v[1];
}

// Complex times complex: four double sums of exact products, in order.
void CplxDotToF64(const float * a, const float * b, int32_t n, double * out)
{
  double rr = 0.0, ri = 0.0, ir = 0.0, ii = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    const double ar = LoadScalar<float>(a + 2 * i), ai = LoadScalar<float>(a + 2 * i + 1);
    const double br = LoadScalar<float>(b + 2 * i), bi = LoadScalar<float>(b + 2 * i + 1);
    rr += ar * br;
    ri += ar * bi;
    ir += ai * br;
    ii += ai * bi;
  }
  out[0] = rr - ii;
  out[1] = ri + ir;
}

// Exact double products: a running sum X until b is 16-byte aligned, four
// double pairs over blocks of 8, the tail added to their total in order;
// then scaled, limited and rounded to nearest even whatever the caller's
// rounding mode.
int32_t ScaledWordLongDot(const int16_t * a, const int32_t * b, int32_t n, double factor)
{
  auto product = [&](int32_t i) {
    return static_cast<double>(LoadScalar<int16_t>(a + i)) * LoadScalar<int32_t>(b + i);
  };
  auto pair = [&](int32_t i) { return F64x2{ product(i), product(i + 1) }; };
  double x = 0.0;
  int32_t i = 0;
  for (; i < n && reinterpret_cast<uintptr_t>(b + i) % 16 != 0; ++i)
    x += product(i);
  F64x2 first = { x, 0.0 }, second = {}, third = {}, fourth = {};
  for (; n - i >= 8; i += 8) {
    first += pair(i);
    third += pair(i + 2);
    second += pair(i + 4);
    fourth += pair(i + 6);
  }
  const F64x2 y = (first + second) + (third + fourth);
  double sum = y[0] + y[1];
  for (; i < n; ++i)
    sum += product(i);
  double p = sum * factor;
  p = p < 2147483647.0 ? p : 2147483647.0;  // a NaN becomes the top
  p = p > -2147483648.0 ? p : -2147483648.0;
  const uint32_t saved = _mm_getcsr();
  const bool switched = (saved & 0x6000) != 0;
  if (switched)
    _mm_setcsr(saved & ~0x6000u);
  const int32_t result = _mm_cvtsd_si32(_mm_set_sd(p));
  if (switched)
    _mm_setcsr(saved);
  return result;
}

// The exact 64-bit sums of complex 16-bit products: a real a when the
// second source is complex, else complex times complex, no conjugate.
void WordCplxDot(const int16_t * a, const int16_t * b, int32_t n, int64_t * out)
{
  int64_t re = 0, im = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int64_t x = LoadScalar<int16_t>(a + i);
    re += x * LoadScalar<int16_t>(b + 2 * i);
    im += x * LoadScalar<int16_t>(b + 2 * i + 1);
  }
  out[0] = re;
  out[1] = im;
}

void CplxWordDot(const int16_t * a, const int16_t * b, int32_t n, int64_t * out)
{
  int64_t re = 0, im = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int64_t ar = LoadScalar<int16_t>(a + 2 * i), ai = LoadScalar<int16_t>(a + 2 * i + 1);
    const int64_t br = LoadScalar<int16_t>(b + 2 * i), bi = LoadScalar<int16_t>(b + 2 * i + 1);
    re += ar * br - ai * bi;
    im += ar * bi + ai * br;
  }
  out[0] = re;
  out[1] = im;
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

void DotProductF32Core_Sse2(const float * a, const float * b, int32_t n, float * out)
{
  *out = DotProduct<Form::Sse2>(a, b, n);
}

void DotProductF32Core_Sse3(const float * a, const float * b, int32_t n, float * out)
{
  *out = DotProduct<Form::Sse3>(a, b, n);
}

void DotProductF32Core_Ssse3(const float * a, const float * b, int32_t n, float * out)
{
  *out = DotProduct<Form::Ssse3>(a, b, n);
}

void DotProductF32ToF64Core_Sse2(const float * a, const float * b, int32_t n, double * out)
{
  *out = WideDotProductSse2(a, b, n);
}

void DotProductF32ToF64Core_Ssse3(const float * a, const float * b, int32_t n, double * out)
{
  *out = WideDotProductSsse3(a, b, n);
}

void DotProductI16ToI64Core_Sse2(const int16_t * a, const int16_t * b, int32_t n, int64_t * out)
{
  *out = WordDotProduct(a, b, n);
}

void DotProductF32CplxF32Core_Sse2(const float * a, const float * b, int32_t n, float * out)
{
  RealCplxDotSse2(a, b, n, out);
}

void DotProductF32CplxF32Core_Sse3(const float * a, const float * b, int32_t n, float * out)
{
  RealCplxDotSse3(a, b, n, out);
}

void DotProductCplxF32Core_Sse2(const float * a, const float * b, int32_t n, float * out)
{
  CplxDotSse2(a, b, n, out);
}

void DotProductF32CplxF32ToF64Core_Ssse3(const float * a, const float * b, int32_t n, double * out)
{
  RealCplxDotToF64(a, b, n, out);
}

void DotProductCplxF32ToF64Core_Ssse3(const float * a, const float * b, int32_t n, double * out)
{
  CplxDotToF64(a, b, n, out);
}

void DotProductI16I32ScaledToI32Core_Sse2(const int16_t * a, const int32_t * b, int32_t n, int32_t * out,
                                          const double * factor)
{
  *out = ScaledWordLongDot(a, b, n, *factor);
}

void DotProductI16CplxI16ToI64Core_Sse2(const int16_t * a, const int16_t * b, int32_t n, int64_t * out)
{
  WordCplxDot(a, b, n, out);
}

void DotProductCplxI16ToI64Core_Sse2(const int16_t * a, const int16_t * b, int32_t n, int64_t * out)
{
  CplxWordDot(a, b, n, out);
}

} // extern "C"
