// The SIMD copies of the double arithmetic. Everything needs SSE2 only; the
// square roots differ by the level's root core, the differences by when
// they stream.
#include "codec-engine/double_arithmetic/double_arithmetic.h"

#include "codec-engine/core/lanes.h"
#include "codec-engine/echo/vectors/f64_vectors.h"
#include "codec-engine/primitives/checks.h"
#include "codec-engine/square_root/square_root.h"
#include "codec-engine/vector/arithmetic/traverse.h"

namespace engine::ENGINE_LEVEL {
namespace {

// Below 5 elements one at a time; an 8-byte aligned destination takes one
// element to reach 16 bytes; then groups of four, then the rest.
Walk DoubleWalk(int32_t streamAboveGroups = -1)
{
  // The third field, -1 by default, never streams. A group count passes through MoreThanBlocks
  // with the group size 4 to become the streaming threshold.
  return Walk{ 4, 5, streamAboveGroups < 0 ? -1 : MoreThanBlocks(streamAboveGroups, 4) };
}

template <int32_t streamAboveGroups>
void Subtract(const double * src1, const double * src2, double * dst, int32_t n)
{
  // The lambda gets src1's lanes first, so b - a is src2 - src1, as in the generic copy.
  Map<F64x2>(src1, src2, dst, n, DoubleWalk(streamAboveGroups), [](auto a, auto b) { return b - a; });
}

template <int32_t (*core)(const double *, double *, int32_t)>
int32_t SquareRootsInPlace(double * srcDst, int32_t n)
{
  const int32_t status = CheckVector(srcDst, n);
  if (status != EngineOk)
    return status;
  // The root core checks nothing, so the vector check must come first. A nonzero answer from the
  // core means some element was below zero; the status reports it.
  return core(srcDst, srcDst, n) ? EngineNegativeInput : EngineOk;
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

void MulInPlaceF64Core_Sse2(const double * src, double * srcDst, int32_t n)
{
  // Built with DoubleWalk's default, so products never stream. srcDst is both the second input and
  // the destination.
  Map<F64x2>(src, srcDst, srcDst, n, DoubleWalk(), [](auto a, auto b) { return a * b; });
}

void SubF64Core_Sse2(const double * src1, const double * src2, double * dst, int32_t n)
{
  // SSE2 streams past 5461 groups of four and SSE3 only past 10922; the two copies are otherwise
  // the same.
  Subtract<5461>(src1, src2, dst, n);
}

void SubF64Core_Sse3(const double * src1, const double * src2, double * dst, int32_t n)
{
  Subtract<10922>(src1, src2, dst, n);
}

int32_t MulInPlaceF64_Sse2(const double * src, double * srcDst, int32_t n)
{
  // The unchecked core runs only after the pointers and length have passed.
  const int32_t status = CheckVectors(src, srcDst, n);
  if (status == EngineOk)
    MulInPlaceF64Core_Sse2(src, srcDst, n);
  return status;
}

int32_t SubF64_Sse2(const double * src1, const double * src2, double * dst, int32_t n)
{
  const int32_t status = CheckThreeVectors(src1, src2, dst, n);
  if (status == EngineOk)
    SubF64Core_Sse2(src1, src2, dst, n);
  return status;
}

int32_t SubF64_Sse3(const double * src1, const double * src2, double * dst, int32_t n)
{
  const int32_t status = CheckThreeVectors(src1, src2, dst, n);
  if (status == EngineOk)
    SubF64Core_Sse3(src1, src2, dst, n);
  return status;
}

int32_t DivConstInPlaceF64_Sse2(double c, double * srcDst, int32_t n)
{
  const int32_t status = CheckVector(srcDst, n);
  if (status != EngineOk)
    return status;
  // The vector check runs before the divisor test, so a null pointer or a bad length is reported
  // ahead of a zero c.
  if (c == 0.0)
    return EngineDivisionByZero;
  return MulConstInPlaceF64_Sse2(1.0 / c, srcDst, n);
}

int32_t SqrtInPlaceF64_Sse2(double * srcDst, int32_t n)
{
  // Every level shares this wrapper and only the root core differs, so results may differ between
  // levels.
  return SquareRootsInPlace<SqrtF64Core_Sse2>(srcDst, n);
}

int32_t SqrtInPlaceF64_Sse3(double * srcDst, int32_t n)
{
  return SquareRootsInPlace<SqrtF64Core_Sse3>(srcDst, n);
}

int32_t SqrtInPlaceF64_Ssse3(double * srcDst, int32_t n)
{
  return SquareRootsInPlace<SqrtF64Core_Ssse3>(srcDst, n);
}

int32_t SqrtInPlaceF64_Sse41(double * srcDst, int32_t n)
{
  return SquareRootsInPlace<SqrtF64Core_Sse41>(srcDst, n);
}

int32_t SqrtInPlaceF64_Avx(double * srcDst, int32_t n)
{
  return SquareRootsInPlace<SqrtF64Core_Avx>(srcDst, n);
}

}
