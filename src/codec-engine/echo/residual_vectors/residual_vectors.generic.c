// The generic copies of the residual step's vector routines.
#include "codec-engine/echo/residual_vectors/residual_vectors.h"
#include "codec-engine/echo/vectors/f64_vectors.h"
#include "codec-engine/primitives/memory.h"

// Each check macro expands to bare if statements that end in returns, so it is written without a
// trailing semicolon; every pointer is tested before the count, so a null pointer with n = 0 gives
// EcNullPointer.
#define RV_CHECK1(p, n) \
  if (!(p)) \
    return EcNullPointer; \
  if ((n) < 1) \
    return EcBadLength;
#define RV_CHECK2(p, q, n) \
  if (!(p) || !(q)) \
    return EcNullPointer; \
  if ((n) < 1) \
    return EcBadLength;
#define RV_CHECK3(p, q, r, n) \
  if (!(p) || !(q) || !(r)) \
    return EcNullPointer; \
  if ((n) < 1) \
    return EcBadLength;

int32_t EcMulF64_Generic(const double * a, const double * b, double * dst, int32_t n)
{
  RV_CHECK3(a, b, dst, n)
  for (int32_t i = 0; i < n; ++i)
    dst[i] = a[i] * b[i];
  return EngineOk;
}

int32_t EcMulConstF64_Generic(const double * src, double c, double * dst, int32_t n)
{
  RV_CHECK2(src, dst, n)
  if (c == 1.0)
    return CopyF64_Generic(src, dst, n);
  if (c == 0.0)
    return ZeroF64_Generic(dst, n);
  for (int32_t i = 0; i < n; ++i)
    dst[i] = src[i] * c;
  return EngineOk;
}

int32_t EcThresholdLtGtF64_Generic(double * p, int32_t n, double levelLow, double valueLow, double levelHigh,
                               double valueHigh)
{
  RV_CHECK1(p, n)
  if (levelHigh < levelLow)
    return EcBadLevelOrder;
  // A NaN fails both comparisons and stays, and an element equal to either level is kept; with
  // levels -1 and 1, -3 becomes valueLow, 2 becomes valueHigh and 0.5 stays.
  for (int32_t i = 0; i < n; ++i) {
    if (p[i] < levelLow)
      p[i] = valueLow;
    else if (p[i] > levelHigh)
      p[i] = valueHigh;
  }
  return EngineOk;
}

int32_t EcThresholdGtF64_Generic(const double * src, double * dst, int32_t n, double level, double value)
{
  RV_CHECK2(src, dst, n)
  for (int32_t i = 0; i < n; ++i)
    dst[i] = src[i] <= level ? src[i] : value;
  return EngineOk;
}

int32_t EcThresholdLtGtF32_Generic(float * p, int32_t n, float levelLow, float valueLow, float levelHigh,
                               float valueHigh)
{
  RV_CHECK1(p, n)
  if (levelHigh < levelLow)
    return EcBadLevelOrder;
  for (int32_t i = 0; i < n; ++i) {
    if (p[i] < levelLow)
      p[i] = valueLow;
    else if (p[i] > levelHigh)
      p[i] = valueHigh;
  }
  return EngineOk;
}

int32_t EcThresholdLtF32_Generic(float * p, int32_t n, float level, float value)
{
  RV_CHECK1(p, n)
  for (int32_t i = 0; i < n; ++i)
    if (p[i] < level)
      p[i] = value;
  return EngineOk;
}

int32_t EcThresholdGtF32_Generic(float * p, int32_t n, float level, float value)
{
  RV_CHECK1(p, n)
  for (int32_t i = 0; i < n; ++i)
    if (p[i] > level)
      p[i] = value;
  return EngineOk;
}

int32_t EcThresholdLtAbsF32_Generic(float * p, int32_t n, float level)
{
  RV_CHECK1(p, n)
  if (level < 0.0f)
    return EcBadLevel;
  // With level 0.5, 0.2 gives 0.5, -0.2 gives -0.5, and both zeros give +0.5 because -0 < 0 is
  // false; NaNs and elements of exactly +-level stay, and level 0 changes nothing.
  for (int32_t i = 0; i < n; ++i)
    if (p[i] < level && p[i] > -level)
      p[i] = p[i] < 0.0f ? -level : level;
  return EngineOk;
}

int32_t EcAddConstF32_Generic(const float * src, float c, float * dst, int32_t n)
{
  RV_CHECK2(src, dst, n)
  if (c == 0.0f)
    return CopyF32_Generic(src, dst, n);
  for (int32_t i = 0; i < n; ++i)
    dst[i] = src[i] + c;
  return EngineOk;
}

int32_t EcMulComplexByRealF32_Generic(const float * g, float * z, int32_t n)
{
  RV_CHECK2(g, z, n)
  for (int32_t i = 0; i < n; ++i) {
    z[2 * i] = z[2 * i] * g[i];
    z[2 * i + 1] = z[2 * i + 1] * g[i];
  }
  return EngineOk;
}

int32_t EcAddProductF32_Generic(const float * a, const float * b, float * acc, int32_t n)
{
  RV_CHECK3(a, b, acc, n)
  for (int32_t i = 0; i < n; ++i)
    acc[i] = acc[i] + a[i] * b[i];
  return EngineOk;
}

int32_t EcReciprocalF64_Generic(const double * src, double * dst, int32_t n, double floor)
{
  RV_CHECK2(src, dst, n)
  if (floor < 0.0)
    return EcBadLevel;
  // An element whose magnitude equals the floor takes the clamped branch; with floor 0.5 and r =
  // 2, 4 gives 0.25, -0.25 gives -2, and 0, -0 or a NaN give +2 because they fail x < 0.
  if (floor > 0.0) {
    const double r = 1.0 / floor;
    for (int32_t i = 0; i < n; ++i) {
      const double x = src[i];
      dst[i] = x > floor || x < -floor ? 1.0 / x : x < 0.0 ? -r : r;
    }
    return EngineOk;
  }
  int32_t status = EngineOk;
  // A zero of either sign sets the warning, but the loop still fills every slot and the warning is
  // returned once at the end.
  for (int32_t i = 0; i < n; ++i) {
    if (src[i] == 0.0) {
      dst[i] = 1.0 / 0.0;
      status = EcWarningZero;
    } else
      dst[i] = 1.0 / src[i];
  }
  return status;
}

int32_t EcReciprocalInPlaceF64_Generic(double * p, int32_t n, double floor)
{
  // Each element is read before its own slot is written, so one vector as both source and
  // destination gives the element-wise result.
  return EcReciprocalF64_Generic(p, p, n, floor);
}

int32_t EcSumF32_Generic(const float * src, int32_t n, float * sum, int32_t hint)
{
  (void)hint;
  RV_CHECK2(src, sum, n)
  double even = 0.0, odd = 0.0;
  int32_t i = 0;
  // Each float is added into a double; for n = 6, even holds s0 + s2, odd holds s1 + s3, and the
  // tail loop adds s4 and s5 to their total before the single rounding to float.
  for (; i + 4 <= n; i += 4) {
    even = even + src[i] + src[i + 2];
    odd = odd + src[i + 1] + src[i + 3];
  }
  double total = even + odd;
  for (; i < n; ++i)
    total += src[i];
  *sum = (float)total;
  return EngineOk;
}

int32_t EcSubConstF32_Generic(const float * src, float c, float * dst, int32_t n)
{
  RV_CHECK2(src, dst, n)
  if (c == 0.0f)
    return CopyF32_Generic(src, dst, n);
  for (int32_t i = 0; i < n; ++i)
    dst[i] = src[i] - c;
  return EngineOk;
}
