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

} // extern "C"
