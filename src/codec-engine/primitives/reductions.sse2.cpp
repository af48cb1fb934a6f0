// The SIMD copies of the public reductions: the checks, then the cores of
// the copy's own code.
#include "codec-engine/primitives/reductions.h"

#include "codec-engine/core/lanes.h"
#include "codec-engine/primitives/checks.h"
#include "codec-engine/primitives/scaled_sum.h"
#include "codec-engine/vector/reductions/dot_products.h"
#include "codec-engine/vector/reductions/extrema.h"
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

template <class T>
int32_t Extremum(const T * src, int32_t len, T * result, void (*core)(const T *, int32_t, T *))
{
  const int32_t status = CheckVectors(src, result, len);
  if (status == EngineOk)
    core(src, len, result);
  return status;
}

// Method 0: the pairs up to the first element on a 16-byte boundary one at
// a time, the core from there, the pair or two it leaves one at a time; a
// source that is not even a multiple of 4 pair by pair throughout.
int32_t CountNegativeProducts(const float * src, int32_t len)
{
  int32_t count = 0;
  int32_t k = 0;
  auto pair = [&] {
    count += LoadScalar<float>(src + k + 1) * LoadScalar<float>(src + k) < 0.0f;
    ++k;
  };
  if (reinterpret_cast<uintptr_t>(src) % 4 == 0) {
    while (k + 1 < len && reinterpret_cast<uintptr_t>(src + k) % 16 != 0)
      pair();
    if (len - k >= 2) {
      int32_t blocks;
      ZeroCrossingsProducts_Sse2(src, &k, len, &blocks);
      count += blocks;
    }
  }
  while (k + 1 < len)
    pair();
  return count;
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

int32_t MinF32_Sse2(const float * src, int32_t len, float * min)
{
  return Extremum(src, len, min, MinF32Core_Sse2);
}

int32_t MinI16_Sse2(const int16_t * src, int32_t len, int16_t * min)
{
  return Extremum(src, len, min, MinI16Core_Sse2);
}

int32_t MaxI16_Sse2(const int16_t * src, int32_t len, int16_t * max)
{
  return Extremum(src, len, max, MaxI16Core_Sse2);
}

// Lengths of 1 or less are settled here: no core reads an element of a
// vector without pairs.
int32_t ZeroCrossingsF32_Sse2(const float * src, int32_t len, float * result, int32_t method)
{
  if (!src || !result)
    return EngineNullPointer;
  if (len == 0)
    return EngineBadLength;
  if (method < 0 || method > 2)
    return EngineBadCode;
  if (len <= 1) {
    *result = 0.0f;
    return EngineOk;
  }
  if (method == 0) {
    *result = static_cast<float>(CountNegativeProducts(src, len));
  } else if (method == 1) {
    int32_t count;
    ZeroCrossingsSignBits_Sse2(src, len, &count);
    *result = static_cast<float>(count);
  } else {
    *result = ZeroCrossingsSignSum_Sse2(src, len);
  }
  return EngineOk;
}

} // extern "C"
