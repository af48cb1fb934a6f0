// The generic copies of the public reductions.
#include "codec-engine/primitives/reductions.h"

#include "codec-engine/primitives/checks.h"
#include "codec-engine/primitives/scaled_sum.h"
#include "codec-engine/vector/reductions/dot_products.h"

int32_t DotProductF32_Generic(const float * src1, const float * src2, int32_t len, float * dst)
{
  const int32_t status = CheckThreeVectors(src1, src2, dst, len);
  if (status == EngineOk)
    DotProductF32Core_Generic(src1, src2, len, dst);
  return status;
}

int32_t DotProductF32ToF64_Generic(const float * src1, const float * src2, int32_t len, double * dst)
{
  const int32_t status = CheckThreeVectors(src1, src2, dst, len);
  if (status != EngineOk)
    return status;
  double sum = 0.0;
  for (int32_t i = 0; i < len; ++i)
    sum += (double)src1[i] * (double)src2[i];
  *dst = sum;
  return EngineOk;
}

int32_t DotProductScaledI16_Generic(const int16_t * src1, const int16_t * src2, int32_t len, int32_t * dst,
                                    int32_t scale)
{
  const int32_t status = CheckThreeVectors(src1, src2, dst, len);
  if (status != EngineOk)
    return status;
  int64_t sum;
  DotProductI16ToI64Core_Generic(src1, src2, len, &sum);
  *dst = ScaleSumToI32(sum, scale);
  return EngineOk;
}

// Two running sums: A takes the elements 4k and 4k + 2 of every whole group
// of four and then every element after the last whole group, B the
// elements 4k + 1 and 4k + 3.
int32_t SumF64_Generic(const double * src, int32_t len, double * sum)
{
  const int32_t status = CheckVectors(src, sum, len);
  if (status != EngineOk)
    return status;
  double a = 0.0;
  double b = 0.0;
  int32_t i = 0;
  for (; i + 4 <= len; i += 4) {
    a += src[i];
    b += src[i + 1];
    a += src[i + 2];
    b += src[i + 3];
  }
  for (; i < len; ++i)
    a += src[i];
  *sum = a + b;
  return EngineOk;
}
