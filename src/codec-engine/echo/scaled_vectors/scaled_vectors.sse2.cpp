// The SIMD copies of the scaled 16-bit vector arithmetic: the checks and the
// cases, then the kernels of the level. Sums are formed as exact 32-bit
// lanes, finished and narrowed with saturation.
#include "codec-engine/echo/scaled_vectors/scaled_vectors.h"

#include "codec-engine/primitives/arithmetic.h"
#include "codec-engine/primitives/checks.h"
#include "codec-engine/primitives/memory.h"
#include "codec-engine/vector/arithmetic/arithmetic_cores.h"
#include "codec-engine/vector/arithmetic/saturate.h"
#include "codec-engine/vector/arithmetic/traverse.h"
#include "codec-engine/vector/reductions/dot_products.h"

namespace engine::ENGINE_LEVEL {
namespace {

// Eight blocks once the length reaches 15, as the positive-scale kernels
// walk; the others take blocks of 16 from 23.
const Walk rightWalk = { 8, 15 };
const Walk wordWalk = { 16, 23 };

// finish(a + b) on exact 32-bit sums, saturated back to 16 bits.
template <class Finish>
struct ScaledSum
{
  Finish finish;

  int16_t operator()(int16_t a, int16_t b) const { return SaturateI16(finish(int32_t(a) + b)); }

  I16x8 operator()(I16x8 a, I16x8 b) const
  {
    const I32x4 aLow = (I32x4)__builtin_shufflevector(a, a < 0, 0, 8, 1, 9, 2, 10, 3, 11);
    const I32x4 aHigh = (I32x4)__builtin_shufflevector(a, a < 0, 4, 12, 5, 13, 6, 14, 7, 15);
    const I32x4 bLow = (I32x4)__builtin_shufflevector(b, b < 0, 0, 8, 1, 9, 2, 10, 3, 11);
    const I32x4 bHigh = (I32x4)__builtin_shufflevector(b, b < 0, 4, 12, 5, 13, 6, 14, 7, 15);
    return NarrowSaturate(finish(aLow + bLow), finish(aHigh + bHigh));
  }
};

template <class Finish>
void AddScaled(const int16_t * src, int16_t * srcDst, int32_t n, const Walk & walk, Finish finish)
{
  Map<I16x8>(src, srcDst, srcDst, n, walk, ScaledSum<Finish>{ finish });
}

void AddRight(const int16_t * src, int16_t * srcDst, int32_t n, int32_t s)
{
  const int32_t half = (1 << (s - 1)) - 1;
  AddScaled(src, srcDst, n, rightWalk, [s, half](auto q) { return (q + half + ((q >> s) & 1)) >> s; });
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

void AddScaledInPlaceI16Right1_Sse2(const int16_t * src, int16_t * srcDst, int32_t n)
{
  AddRight(src, srcDst, n, 1);
}

void AddScaledInPlaceI16Right_Sse2(const int16_t * src, int16_t * srcDst, int32_t n, int32_t s)
{
  AddRight(src, srcDst, n, s);
}

void AddScaledInPlaceI16Left_Sse2(const int16_t * src, int16_t * srcDst, int32_t n, int32_t k)
{
  AddScaled(src, srcDst, n, wordWalk, [k](auto q) { return q << k; });
}

void AddScaledInPlaceI16SatAll_Sse2(const int16_t * src, int16_t * srcDst, int32_t n)
{
  // Any non-zero sum shifted by 15 lies beyond 16 bits with its sign and
  // still within 32.
  AddScaled(src, srcDst, n, wordWalk, [](auto q) { return q << 15; });
}

int32_t AddScaledInPlaceI16_Sse2(const int16_t * src, int16_t * srcDst, int32_t len, int32_t scale)
{
  const int32_t status = CheckVectors(src, srcDst, len);
  if (status != EngineOk)
    return status;
  if (scale > 16)
    return ZeroI16_Sse2(srcDst, len);
  if (scale == 0)
    AddInPlaceI16Core_Sse2(src, srcDst, len);
  else if (scale == 1)
    AddScaledInPlaceI16Right1_Sse2(src, srcDst, len);
  else if (scale > 1)
    AddScaledInPlaceI16Right_Sse2(src, srcDst, len, scale);
  else if (scale >= -15)
    AddScaledInPlaceI16Left_Sse2(src, srcDst, len, -scale);
  else
    AddScaledInPlaceI16SatAll_Sse2(src, srcDst, len);
  return EngineOk;
}

// The in-place multiply is the scaled multiply onto its own source, and so
// are its kernels.
void MulConstPow2InPlaceI16Right1_Sse2(int32_t val, int16_t * srcDst, int32_t n)
{
  MulConstScaledI16Right_Sse2(srcDst, val, srcDst, n, 1);
}

void MulConstPow2InPlaceI16Right_Sse2(int32_t val, int16_t * srcDst, int32_t n, int32_t s)
{
  MulConstScaledI16Right_Sse2(srcDst, val, srcDst, n, s);
}

void MulConstPow2InPlaceI16Left_Sse2(int32_t val, int16_t * srcDst, int32_t n, int32_t k)
{
  MulConstScaledI16Left_Sse2(srcDst, val, srcDst, n, k);
}

void MulConstPow2InPlaceI16SatAll_Sse2(int32_t val, int16_t * srcDst, int32_t n)
{
  MulConstScaledI16SatAll_Sse2(srcDst, val, srcDst, n);
}

int32_t MulConstPow2InPlaceI16_Sse2(int32_t val, int16_t * srcDst, int32_t len, int32_t scale)
{
  return MulConstScaledI16_Sse2(srcDst, val, srcDst, len, scale);
}

int32_t MulConstPow2InPlaceI16_Sse3(int32_t val, int16_t * srcDst, int32_t len, int32_t scale)
{
  return MulConstScaledI16_Sse3(srcDst, val, srcDst, len, scale);
}

int32_t MulConstPow2InPlaceI16_Ssse3(int32_t val, int16_t * srcDst, int32_t len, int32_t scale)
{
  return MulConstScaledI16_Ssse3(srcDst, val, srcDst, len, scale);
}

int32_t DotProductI16ToI64_Sse2(const int16_t * src1, const int16_t * src2, int32_t len, int64_t * dst)
{
  const int32_t status = CheckThreeVectors(src1, src2, dst, len);
  if (status == EngineOk)
    DotProductI16ToI64Core_Sse2(src1, src2, len, dst);
  return status;
}

} // extern "C"
