// The generic copies of the public reductions.
#include "codec-engine/primitives/reductions.h"

#include "codec-engine/primitives/checks.h"
#include "codec-engine/primitives/scaled_sum.h"
#include "codec-engine/vector/reductions/dot_products.h"

#include <string.h>

int32_t DotProductF32_Generic(const float * src1, const float * src2, int32_t len, float * dst)
{
  // CheckThreeVectors covers both sources, the result and len; the core writes *dst only after
  // EngineOk.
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
  // Products and sums in double, from index 0 upward, giving one double result with no rounding to
  // float.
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
  // The core forms the exact 64-bit sum, and ScaleSumToI32 then applies the scale, rounding and
  // saturation.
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
  // Example: len 6 gives a = s0 + s2 + s4 + s5 and b = s1 + s3.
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

int32_t MinF32_Generic(const float * src, int32_t len, float * min)
{
  const int32_t status = CheckVectors(src, min, len);
  if (status != EngineOk)
    return status;
  // Strict < keeps the first of equal values. A NaN in src[0] stays the result, since every
  // comparison with NaN is false.
  float m = src[0];
  for (int32_t i = 1; i < len; ++i)
    if (src[i] < m)
      m = src[i];
  *min = m;
  return EngineOk;
}

// Two running extremes, fed by the first and third and by the second and
// fourth element of every group of four, merged, then the rest.
static int32_t WordExtremum(const int16_t * src, int32_t len, int16_t * result, int maximum)
{
  const int32_t status = CheckVectors(src, result, len);
  if (status != EngineOk)
    return status;
  // Both extremes start at src[0], so len 1 returns src[0]. maximum selects > or < at every
  // comparison.
  int16_t a = src[0];
  int16_t b = src[0];
  int32_t i = 0;
  // Example: len 6 feeds indices 0 and 2 to a and 1 and 3 to b, merges the two, then folds 4 and 5
  // into a.
  for (; i + 4 <= len; i += 4) {
    for (int32_t k = 0; k < 4; k += 2) {
      if (maximum ? src[i + k] > a : src[i + k] < a)
        a = src[i + k];
      if (maximum ? src[i + k + 1] > b : src[i + k + 1] < b)
        b = src[i + k + 1];
    }
  }
  if (maximum ? b > a : b < a)
    a = b;
  for (; i < len; ++i)
    if (maximum ? src[i] > a : src[i] < a)
      a = src[i];
  *result = a;
  return EngineOk;
}

int32_t MinI16_Generic(const int16_t * src, int32_t len, int16_t * min)
{
  return WordExtremum(src, len, min, 0);
}

int32_t MaxI16_Generic(const int16_t * src, int32_t len, int16_t * max)
{
  return WordExtremum(src, len, max, 1);
}

static int32_t Sign(float x)
{
  // Gives -1, 0 or +1. NaN gives 0, because both comparisons are false.
  return (x > 0.0f) - (x < 0.0f);
}

static uint32_t SignBit(const float * x)
{
  uint32_t bits;
  memcpy(&bits, x, sizeof bits);
  // Reads the top bit directly, so -0.0 and NaNs with the sign bit set count as negative in method
  // 1.
  return bits >> 31;
}

int32_t ZeroCrossingsF32_Generic(const float * src, int32_t len, float * result, int32_t method)
{
  if (!src || !result)
    return EngineNullPointer;
  // Only a length of exactly 0 is refused. A negative length passes this check, the loop then
  // never runs, and the result is 0.
  if (len == 0)
    return EngineBadLength;
  if (method < 0 || method > 2)
    return EngineBadCode;
  int32_t sum = 0;
  for (int32_t i = 0; i + 1 < len; ++i) {
    if (method == 0) {
      sum += (double)src[i] * (double)src[i + 1] < 0.0;
    } else if (method == 1) {
      sum += SignBit(src + i) != SignBit(src + i + 1);
    } else {
      // Each step adds 0, 1 or 2. Examples: 1, -1 adds 2, halved to 1.0; 1, 0, -1 adds 1 + 1, also
      // 1.0; 1, 0 ends at 0.5.
      const int32_t d = Sign(src[i + 1]) - Sign(src[i]);
      sum += d < 0 ? -d : d;
    }
  }
  *result = method == 2 ? (float)sum * 0.5f : (float)sum;
  return EngineOk;
}
