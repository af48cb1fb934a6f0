// The SIMD copies of the scaled complex subtraction: one kernel per case of
// the scale, each staying in 32-bit lanes; single elements go by the exact
// rule, which gives the same values.
#include "codec-engine/echo/sub_scaled/sub_scaled.h"

#include "codec-engine/primitives/checks.h"
#include "codec-engine/primitives/memory.h"
#include "codec-engine/vector/arithmetic/traverse.h"

namespace engine::ENGINE_LEVEL {
namespace {

typedef uint32_t U32x4 __attribute__((vector_size(16)));

const Walk walk = { 8, 11 };

// A lane method for blocks beside the exact rule for single elements.
template <class Lanes>
struct Subtraction
{
  int32_t scale;
  Lanes lanes;

  int32_t operator()(int32_t a, int32_t b) const { return SubScaledExact(a, b, scale); }
  I32x4 operator()(I32x4 a, I32x4 b) const { return lanes(a, b); }
};

template <class Lanes>
void Subtract(const int32_t * src1, const int32_t * src2, int32_t * dst, int32_t count, int32_t scale,
              Lanes lanes)
{
  Map<I32x4>(src1, src2, dst, count, walk, Subtraction<Lanes>{ scale, lanes });
}

const I32x4 signBit = I32x4{} + INT32_MIN;

// Wrapped difference; where its sign disagrees with the comparison the
// difference overflowed and saturates by the comparison.
I32x4 Saturated(I32x4 a, I32x4 b)
{
  const I32x4 w = b - a, greater = b > a;
  return ((w > 0) != greater) ? (greater ^ signBit) : w;
}

// Halves first; the dropped low bits decide the rounding.
I32x4 HalvedEven(I32x4 a, I32x4 b)
{
  const I32x4 h = (b >> 1) - (a >> 1), one = I32x4{} + 1;
  const I32x4 oddB = (b & one) != 0, oddA = (a & one) != 0, oddH = (h & one) != 0;
  const I32x4 up = oddB & ~oddA & oddH & (h != INT32_MAX), down = ~oddB & oddA & oddH;
  return h - up + down;
}

// d = 4h + l with l from -3 to 3; bit s-2 of h stands for bit s of d.
I32x4 QuarteredEven(I32x4 a, I32x4 b, int32_t s)
{
  const I32x4 h = (b >> 2) - (a >> 2), l = (b & 3) - (a & 3);
  if (s == 2) {
    const I32x4 bit = ((l >= 0) ? h : h - 1) & 1;
    return h + ((l + 1 + bit) >> 2);
  }
  const U32x4 t = (U32x4)l + ((1u << (s - 1)) - 1u) + (U32x4)((h >> (s - 2)) & 1);
  return (h + (I32x4)(t >> 2)) >> (s - 2);
}

// Shifted left where the top k + 1 bits of the wrapped difference agree
// with the true sign; else the limit of that sign.
I32x4 Shifted(I32x4 a, I32x4 b, int32_t k)
{
  const I32x4 w = b - a;
  const I32x4 sign = ((a ^ b) < 0) ? (b >> 31) : (w >> 31);
  const I32x4 top = I32x4{} + (INT32_MIN >> k);
  return ((w & top) == (sign & top)) ? (w << k) : ((I32x4{} + INT32_MAX) ^ sign);
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

void SubScaledI32Saturate_Sse2(const int32_t * src1, const int32_t * src2, int32_t * dst, int32_t count)
{
  Subtract(src1, src2, dst, count, 0, Saturated);
}

void SubScaledI32Right1_Sse2(const int32_t * src1, const int32_t * src2, int32_t * dst, int32_t count)
{
  Subtract(src1, src2, dst, count, 1, HalvedEven);
}

void SubScaledI32Right_Sse2(const int32_t * src1, const int32_t * src2, int32_t * dst, int32_t count, int32_t s)
{
  Subtract(src1, src2, dst, count, s, [s](I32x4 a, I32x4 b) { return QuarteredEven(a, b, s); });
}

void SubScaledI32Left_Sse2(const int32_t * src1, const int32_t * src2, int32_t * dst, int32_t count, int32_t k)
{
  Subtract(src1, src2, dst, count, -k, [k](I32x4 a, I32x4 b) { return Shifted(a, b, k); });
}

int32_t SubScaledI32_Sse2(const int32_t * src1, const int32_t * src2, int32_t * dst, int32_t count, int32_t scale)
{
  const int32_t status = CheckThreeVectors(src1, src2, dst, count);
  if (status != EngineOk)
    return status;
  if (scale == 0)
    SubScaledI32Saturate_Sse2(src1, src2, dst, count);
  else if (scale > 32)
    return ZeroF32_Sse2(reinterpret_cast<float *>(dst), count);
  else if (scale == 1)
    SubScaledI32Right1_Sse2(src1, src2, dst, count);
  else if (scale > 1)
    SubScaledI32Right_Sse2(src1, src2, dst, count, scale);
  else if (scale >= -30)
    SubScaledI32Left_Sse2(src1, src2, dst, count, -scale);
  else
    for (int32_t i = 0; i < count; ++i)
      dst[i] = SubScaledExact(src1[i], src2[i], scale);
  return EngineOk;
}

int32_t SubScaledComplexI32_Sse2(const int32_t * src1, const int32_t * src2, int32_t * dst, int32_t n,
                                 int32_t scale)
{
  if (n < 1)
    return EngineBadLength;
  return SubScaledI32_Sse2(src1, src2, dst, static_cast<int32_t>(static_cast<uint32_t>(n) * 2u), scale);
}

} // extern "C"
