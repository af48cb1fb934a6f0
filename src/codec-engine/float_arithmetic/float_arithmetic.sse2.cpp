// The SIMD copies of the float arithmetic. Everything needs SSE2 only: the
// copies differ in when the complex product starts its vector steps and in
// which level's float primitives they hand over to.
#include "codec-engine/float_arithmetic/float_arithmetic.h"

#include "codec-engine/core/lanes.h"
#include "codec-engine/primitives/arithmetic.h"
#include "codec-engine/primitives/checks.h"
#include "codec-engine/vector/arithmetic/arithmetic_cores.h"
#include "codec-engine/vector/arithmetic/traverse.h"

namespace engine::ENGINE_LEVEL {
namespace {

// One complex product with each product rounded to float; the difference is
// the sum with the negated product, as in the lanes.
inline ComplexF32 Product(ComplexF32 x, ComplexF32 y)
{
  return ComplexF32{ x.re * y.re + -(x.im * y.im), x.im * y.re + x.re * y.im };
}

// Two complex products per vector: (a, b) (c, d) -> (ac - bd, bc + ad).
inline F32x4 Product(F32x4 x, F32x4 y)
{
  const F32x4 real = __builtin_shufflevector(y, y, 0, 0, 2, 2);
  const F32x4 imaginary = __builtin_shufflevector(y, y, 1, 1, 3, 3);
  const F32x4 swapped = __builtin_shufflevector(x, x, 1, 0, 3, 2);
  const F32x4 signs = { -1.0f, 1.0f, -1.0f, 1.0f };
  return x * real + swapped * imaginary * signs;
}

// dst[i] = x[i] * y[i]: below `minimum` elements one at a time; otherwise an
// 8-byte aligned dst takes one element to reach a 16-byte boundary, then
// pairs, then an odd last one.
template <int32_t minimum>
void MultiplyComplex(const ComplexF32 * x, const ComplexF32 * y, ComplexF32 * dst, int32_t n)
{
  Traverse(dst, sizeof(ComplexF32), n, Walk{ 2, minimum },
    [&](int32_t i) { Put(dst, i, Product(Get(x, i), Get(y, i))); },
    [&](int32_t i, bool) { StoreUnaligned(dst + i, Product(LoadUnaligned<F32x4>(x + i), LoadUnaligned<F32x4>(y + i))); });
}

int32_t FloatCount(int32_t n)
{
  return static_cast<int32_t>(static_cast<uint32_t>(n) * 2u);
}

template <int32_t (*sub)(const float *, const float *, float *, int32_t)>
int32_t SubtractComplex(const ComplexF32 * src1, const ComplexF32 * src2, ComplexF32 * dst, int32_t n)
{
  if (n <= 0)
    return EngineBadLength;
  return sub(reinterpret_cast<const float *>(src1), reinterpret_cast<const float *>(src2),
             reinterpret_cast<float *>(dst), FloatCount(n));
}

template <int32_t (*add)(const float *, float *, int32_t)>
int32_t AddComplexInPlace(const ComplexF32 * src, ComplexF32 * srcDst, int32_t n)
{
  if (n <= 0)
    return EngineBadLength;
  return add(reinterpret_cast<const float *>(src), reinterpret_cast<float *>(srcDst), FloatCount(n));
}

template <void (*core)(const ComplexF32 *, ComplexF32 *, int32_t)>
int32_t MultiplyComplexInPlaceChecked(const ComplexF32 * src, ComplexF32 * srcDst, int32_t n)
{
  const int32_t status = CheckVectors(src, srcDst, n);
  if (status == EngineOk)
    core(src, srcDst, n);
  return status;
}

// The reciprocal is the float quotient 1/c; the vector is multiplied by it.
template <int32_t (*multiply)(const float *, float, float *, int32_t)>
int32_t DivideByConstant(const float * src, float c, float * dst, int32_t n)
{
  const int32_t status = CheckVectors(src, dst, n);
  if (status != EngineOk)
    return status;
  if (c == 0.0f)
    return EngineDivisionByZero;
  return multiply(src, 1.0f / c, dst, n);
}

template <int32_t (*divide)(const float *, float, float *, int32_t)>
int32_t DivideByConstantInPlace(float c, float * srcDst, int32_t n)
{
  const int32_t status = CheckVector(srcDst, n);
  return status == EngineOk ? divide(srcDst, c, srcDst, n) : status;
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

void MulInPlaceComplexF32Core_Sse2(const ComplexF32 * src, ComplexF32 * srcDst, int32_t n)
{
  MultiplyComplex<3>(srcDst, src, srcDst, n);
}

void MulInPlaceComplexF32Core_Sse3(const ComplexF32 * src, ComplexF32 * srcDst, int32_t n)
{
  MultiplyComplex<5>(srcDst, src, srcDst, n);
}

void MulComplexF32Core_Sse3(const ComplexF32 * src1, const ComplexF32 * src2, ComplexF32 * dst, int32_t n)
{
  MultiplyComplex<5>(src1, src2, dst, n);
}

int32_t MulInPlaceComplexF32_Sse2(const ComplexF32 * src, ComplexF32 * srcDst, int32_t n)
{
  return MultiplyComplexInPlaceChecked<MulInPlaceComplexF32Core_Sse2>(src, srcDst, n);
}

int32_t MulInPlaceComplexF32_Sse3(const ComplexF32 * src, ComplexF32 * srcDst, int32_t n)
{
  return MultiplyComplexInPlaceChecked<MulInPlaceComplexF32Core_Sse3>(src, srcDst, n);
}

int32_t SubComplexF32_Sse2(const ComplexF32 * src1, const ComplexF32 * src2, ComplexF32 * dst, int32_t n)
{
  return SubtractComplex<SubF32_Sse2>(src1, src2, dst, n);
}

int32_t SubComplexF32_Sse3(const ComplexF32 * src1, const ComplexF32 * src2, ComplexF32 * dst, int32_t n)
{
  return SubtractComplex<SubF32_Sse3>(src1, src2, dst, n);
}

int32_t SubComplexF32_Ssse3(const ComplexF32 * src1, const ComplexF32 * src2, ComplexF32 * dst, int32_t n)
{
  return SubtractComplex<SubF32_Ssse3>(src1, src2, dst, n);
}

int32_t AddInPlaceComplexF32_Sse2(const ComplexF32 * src, ComplexF32 * srcDst, int32_t n)
{
  return AddComplexInPlace<AddInPlaceF32_Sse2>(src, srcDst, n);
}

int32_t AddInPlaceComplexF32_Ssse3(const ComplexF32 * src, ComplexF32 * srcDst, int32_t n)
{
  return AddComplexInPlace<AddInPlaceF32_Ssse3>(src, srcDst, n);
}

int32_t DivConstF32_Sse2(const float * src, float c, float * dst, int32_t n)
{
  return DivideByConstant<MulConstF32_Sse2>(src, c, dst, n);
}

int32_t DivConstF32_Sse3(const float * src, float c, float * dst, int32_t n)
{
  return DivideByConstant<MulConstF32_Sse3>(src, c, dst, n);
}

int32_t DivConstF32_Ssse3(const float * src, float c, float * dst, int32_t n)
{
  return DivideByConstant<MulConstF32_Ssse3>(src, c, dst, n);
}

int32_t DivConstInPlaceF32_Sse2(float c, float * srcDst, int32_t n)
{
  return DivideByConstantInPlace<DivConstF32_Sse2>(c, srcDst, n);
}

int32_t DivConstInPlaceF32_Sse3(float c, float * srcDst, int32_t n)
{
  return DivideByConstantInPlace<DivConstF32_Sse3>(c, srcDst, n);
}

int32_t DivConstInPlaceF32_Ssse3(float c, float * srcDst, int32_t n)
{
  return DivideByConstantInPlace<DivConstF32_Ssse3>(c, srcDst, n);
}

}
