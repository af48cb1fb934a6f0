/*
 * Plain C copies of the double arithmetic. Each entry checks its pointers and length first and
 * writes nothing on a refusal, then loops element by element. Division by a constant hands the
 * reciprocal to the multiply-by-constant routine.
 */
#include "codec-engine/double_arithmetic/double_arithmetic.h"

#include "codec-engine/echo/vectors/f64_vectors.h"
#include "codec-engine/primitives/checks.h"

#include <math.h>
#include <string.h>

int32_t SqrtInPlaceF64_Generic(double * srcDst, int32_t n)
{
  const int32_t status = CheckVector(srcDst, n);
  if (status != EngineOk)
    return status;
  /* The sign-set quiet NaN as raw bits, copied bytewise into each negative element. */
  static const uint64_t negativeNanBits = 0xFFF8000000000000ull;
  int32_t result = EngineOk;
  for (int32_t i = 0; i < n; ++i) {
    /* Zero, minus zero and NaN fail both tests and stay as they are. A negative element becomes
       the NaN, but the loop goes on, so the status only says that some element was negative. */
    if (srcDst[i] > 0.0) {
      srcDst[i] = sqrt(srcDst[i]);
    } else if (srcDst[i] < 0.0) {
      memcpy(&srcDst[i], &negativeNanBits, sizeof negativeNanBits);
      result = EngineNegativeInput;
    }
  }
  return result;
}

int32_t MulInPlaceF64_Generic(const double * src, double * srcDst, int32_t n)
{
  const int32_t status = CheckVectors(src, srcDst, n);
  if (status == EngineOk)
    for (int32_t i = 0; i < n; ++i)
      srcDst[i] = src[i] * srcDst[i];
  return status;
}

int32_t SubF64_Generic(const double * src1, const double * src2, double * dst, int32_t n)
{
  const int32_t status = CheckThreeVectors(src1, src2, dst, n);
  if (status == EngineOk)
    for (int32_t i = 0; i < n; ++i)
      dst[i] = src2[i] - src1[i];
  return status;
}

int32_t DivConstInPlaceF64_Generic(double c, double * srcDst, int32_t n)
{
  const int32_t status = CheckVector(srcDst, n);
  if (status != EngineOk)
    return status;
  /* Only +0 and -0 are refused. The reciprocal is rounded once before the multiply, so a result
     can differ in the last bit from true division. */
  if (c == 0.0)
    return EngineDivisionByZero;
  return MulConstInPlaceF64_Generic(1.0 / c, srcDst, n);
}
