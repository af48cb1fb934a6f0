// The SIMD copies of the public reductions: the checks, then the cores of
// the copy's own code.
#include "codec-engine/primitives/reductions.h"

#include "codec-engine/core/lanes.h"
#include "codec-engine/primitives/checks.h"
#include "codec-engine/primitives/scaled_sum.h"
#include "codec-engine/vector/reductions/dot_products.h"
#include "codec-engine/vector/reductions/sums.h"

namespace engine::ENGINE_LEVEL {
namespace {

template <class Element, class Result>
int32_t DotProduct(const Element * src1, const Element * src2, int32_t len, Result * dst,
                   void (*core)(const Element *, const Element *, int32_t, Result *))
{
  const int32_t status = CheckThreeVectors(src1, src2, dst, len);
  if (status == EngineOk)
    core(src1, src2, len, dst);
  return status;
}

// The slot-2 double dot product: blocks of eight into two pairs of double
// partial sums, combined, then the rest one by one.
void WideDotProductSse3(const float * a, const float * b, int32_t n, double * out)
{
  F64x2 p = {};
  F64x2 q = {};
  auto products = [&](int32_t i) {
    return F64x2{ double(LoadScalar<float>(a + i)) * LoadScalar<float>(b + i),
                  double(LoadScalar<float>(a + i + 1)) * LoadScalar<float>(b + i + 1) };
  };
  int32_t i = 0;
  for (; n - i >= 8; i += 8) {
    p += products(i);
    q += products(i + 2);
    p += products(i + 4);
    q += products(i + 6);
  }
  double sum = (p[0] + q[0]) + (p[1] + q[1]);
  for (; i < n; ++i)
    sum += double(LoadScalar<float>(a + i)) * LoadScalar<float>(b + i);
  *out = sum;
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

int32_t DotProductF32_Sse2(const float * src1, const float * src2, int32_t len, float * dst)
{
  return DotProduct(src1, src2, len, dst, DotProductF32Core_Sse2);
}

int32_t DotProductF32_Sse3(const float * src1, const float * src2, int32_t len, float * dst)
{
  return DotProduct(src1, src2, len, dst, DotProductF32Core_Sse3);
}

int32_t DotProductF32_Ssse3(const float * src1, const float * src2, int32_t len, float * dst)
{
  return DotProduct(src1, src2, len, dst, DotProductF32Core_Ssse3);
}

int32_t DotProductF32ToF64_Sse2(const float * src1, const float * src2, int32_t len, double * dst)
{
  return DotProduct(src1, src2, len, dst, DotProductF32ToF64Core_Sse2);
}

int32_t DotProductF32ToF64_Sse3(const float * src1, const float * src2, int32_t len, double * dst)
{
  return DotProduct(src1, src2, len, dst, WideDotProductSse3);
}

int32_t DotProductF32ToF64_Ssse3(const float * src1, const float * src2, int32_t len, double * dst)
{
  return DotProduct(src1, src2, len, dst, DotProductF32ToF64Core_Ssse3);
}

int32_t DotProductScaledI16_Sse2(const int16_t * src1, const int16_t * src2, int32_t len, int32_t * dst,
                                 int32_t scale)
{
  const int32_t status = CheckThreeVectors(src1, src2, dst, len);
  if (status != EngineOk)
    return status;
  int64_t sum;
  DotProductI16ToI64Core_Sse2(src1, src2, len, &sum);
  *dst = ScaleSumToI32(sum, scale);
  return EngineOk;
}

int32_t SumF64_Sse2(const double * src, int32_t len, double * sum)
{
  const int32_t status = CheckVectors(src, sum, len);
  if (status == EngineOk)
    *sum = SumF64Core_Sse2(src, len);
  return status;
}

} // extern "C"
