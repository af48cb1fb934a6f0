/*
 * Complex and real float arithmetic for the generic slot. The complex add and subtract test n,
 * then reinterpret their arrays as 2n floats and hand them to the generic float primitives. The
 * complex product works element by element in double. The constant divisions check their arguments
 * and then multiply by a reciprocal through MulConstF32_Generic, whose shortcuts for 1 and 0 they
 * inherit.
 */
#include "codec-engine/float_arithmetic/float_arithmetic.h"

#include "codec-engine/primitives/arithmetic.h"
#include "codec-engine/primitives/checks.h"
#include "codec-engine/primitives/memory.h"

// 2n as the float primitives see it: counts of 2^30 and more wrap to a
// non-positive length, which they refuse.
static int32_t FloatCount(int32_t n)
{
  // For example, n = 0x40000000 doubles to 0x80000000, which reads back as -2147483648.
  return (int32_t)((uint32_t)n * 2u);
}

int32_t MulInPlaceComplexF32_Generic(const ComplexF32 * src, ComplexF32 * srcDst, int32_t n)
{
  const int32_t status = CheckVectors(src, srcDst, n);
  if (status != EngineOk)
    return status;
  for (int32_t i = 0; i < n; ++i) {
    // All four parts are read into locals before either is written, so the imaginary part still
    // uses the old real part of srcDst.
    const double a = srcDst[i].re, b = srcDst[i].im, c = src[i].re, d = src[i].im;
    srcDst[i].re = (float)(a * c - b * d);
    srcDst[i].im = (float)(b * c + a * d);
  }
  return EngineOk;
}

int32_t SubComplexF32_Generic(const ComplexF32 * src1, const ComplexF32 * src2, ComplexF32 * dst, int32_t n)
{
  if (n <= 0)
    return EngineBadLength;
  return SubF32_Generic((const float *)src1, (const float *)src2, (float *)dst, FloatCount(n));
}

int32_t AddInPlaceComplexF32_Generic(const ComplexF32 * src, ComplexF32 * srcDst, int32_t n)
{
  if (n <= 0)
    return EngineBadLength;
  return AddInPlaceF32_Generic((const float *)src, (float *)srcDst, FloatCount(n));
}

int32_t MulConstF32_Generic(const float * src, float c, float * dst, int32_t n)
{
  const int32_t status = CheckVectors(src, dst, n);
  if (status != EngineOk)
    return status;
  // Both +0 and -0 compare equal to 0.0f. Zero-filling gives 0 for every element, even where src
  // holds a NaN or an infinity.
  if (c == 1.0f)
    return CopyF32_Generic(src, dst, n);
  if (c == 0.0f)
    return ZeroF32_Generic(dst, n);
  for (int32_t i = 0; i < n; ++i)
    dst[i] = src[i] * c;
  return EngineOk;
}

int32_t DivConstF32_Generic(const float * src, float c, float * dst, int32_t n)
{
  const int32_t status = CheckVectors(src, dst, n);
  if (status != EngineOk)
    return status;
  if (c == 0.0f)
    return EngineDivisionByZero;
  // The reciprocal is formed in double and rounded to float once; for example, c = 3 gives 1/3 as
  // a float. Each element then takes one more rounding in the product, so the last bit can differ
  // from a true quotient.
  return MulConstF32_Generic(src, (float)(1.0 / (double)c), dst, n);
}

int32_t DivConstInPlaceF32_Generic(float c, float * srcDst, int32_t n)
{
  const int32_t status = CheckVector(srcDst, n);
  // srcDst is checked here and checked again by DivConstF32_Generic, where it serves as both
  // source and destination.
  return status == EngineOk ? DivConstF32_Generic(srcDst, c, srcDst, n) : status;
}
