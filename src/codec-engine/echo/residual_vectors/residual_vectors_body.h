// The residual step's vector routines, written once for the generic copy
// and the SSE2 level. The including file defines RV(name), the name of its
// copy, and RV_COPY_F32, RV_COPY_F64 and RV_ZERO_F64, its level's memory
// copies.
#include "codec-engine/echo/residual_vectors/residual_vectors.h"

// These are the same bare-if expansions as the generic copy, pointers first and then the count,
// used without a trailing semicolon.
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

int32_t RV(EcMulF64)(const double * a, const double * b, double * dst, int32_t n)
{
  RV_CHECK3(a, b, dst, n)
  for (int32_t i = 0; i < n; ++i)
    dst[i] = a[i] * b[i];
  return EngineOk;
}

int32_t RV(EcMulConstF64)(const double * src, double c, double * dst, int32_t n)
{
  RV_CHECK2(src, dst, n)
  if (c == 1.0)
    return RV_COPY_F64(src, dst, n);
  if (c == 0.0)
    return RV_ZERO_F64(dst, n);
  for (int32_t i = 0; i < n; ++i)
    dst[i] = src[i] * c;
  return EngineOk;
}

int32_t RV(EcThresholdLtGtF64)(double * p, int32_t n, double levelLow, double valueLow, double levelHigh,
                               double valueHigh)
{
  RV_CHECK1(p, n)
  if (levelHigh < levelLow)
    return EcBadLevelOrder;
  // The tests run element by element, so NaNs and elements equal to a level stay unchanged; equal
  // levels are accepted.
  for (int32_t i = 0; i < n; ++i) {
    if (p[i] < levelLow)
      p[i] = valueLow;
    else if (p[i] > levelHigh)
      p[i] = valueHigh;
  }
  return EngineOk;
}

int32_t RV(EcThresholdGtF64)(const double * src, double * dst, int32_t n, double level, double value)
{
  RV_CHECK2(src, dst, n)
  for (int32_t i = 0; i < n; ++i)
    dst[i] = src[i] <= level ? src[i] : value;
  return EngineOk;
}

int32_t RV(EcThresholdLtGtF32)(float * p, int32_t n, float levelLow, float valueLow, float levelHigh,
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

int32_t RV(EcThresholdLtF32)(float * p, int32_t n, float level, float value)
{
  RV_CHECK1(p, n)
  for (int32_t i = 0; i < n; ++i)
    if (p[i] < level)
      p[i] = value;
  return EngineOk;
}

int32_t RV(EcThresholdGtF32)(float * p, int32_t n, float level, float value)
{
  RV_CHECK1(p, n)
  for (int32_t i = 0; i < n; ++i)
    if (p[i] > level)
      p[i] = value;
  return EngineOk;
}

int32_t RV(EcThresholdLtAbsF32)(float * p, int32_t n, float level)
{
  RV_CHECK1(p, n)
  if (level < 0.0f)
    return EcBadLevel;
  // Zeros of either sign become +level because -0 < 0 is false; level 0 changes nothing, since no
  // element lies strictly between 0 and -0.
  for (int32_t i = 0; i < n; ++i)
    if (p[i] < level && p[i] > -level)
      p[i] = p[i] < 0.0f ? -level : level;
  return EngineOk;
}

int32_t RV(EcAddConstF32)(const float * src, float c, float * dst, int32_t n)
{
  RV_CHECK2(src, dst, n)
  if (c == 0.0f)
    return RV_COPY_F32(src, dst, n);
  for (int32_t i = 0; i < n; ++i)
    dst[i] = src[i] + c;
  return EngineOk;
}

int32_t RV(EcMulComplexByRealF32)(const float * g, float * z, int32_t n)
{
  RV_CHECK2(g, z, n)
  for (int32_t i = 0; i < n; ++i) {
    z[2 * i] = z[2 * i] * g[i];
    z[2 * i + 1] = z[2 * i + 1] * g[i];
  }
  return EngineOk;
}

int32_t RV(EcAddProductF32)(const float * a, const float * b, float * acc, int32_t n)
{
  RV_CHECK3(a, b, acc, n)
  for (int32_t i = 0; i < n; ++i)
    acc[i] = acc[i] + a[i] * b[i];
  return EngineOk;
}

int32_t RV(EcReciprocalF64)(const double * src, double * dst, int32_t n, double floor)
{
  RV_CHECK2(src, dst, n)
  if (floor < 0.0)
    return EcBadLevel;
  if (floor > 0.0) {
    const double r = 1.0 / floor;
    for (int32_t i = 0; i < n; ++i) {
      const double x = src[i];
      // With floor 2 and r = 0.5, 4 gives 0.25, -2 (at the floor) gives -0.5, and 0, -0 or a NaN
      // give +0.5.
      dst[i] = x > floor || x < -floor ? 1.0 / x : x < 0.0 ? -r : r;
    }
    return EngineOk;
  }
  int32_t status = EngineOk;
  // Once set, the warning stays set but does not stop the loop; zeros of both signs give
  // +infinity.
  for (int32_t i = 0; i < n; ++i) {
    if (src[i] == 0.0) {
      dst[i] = 1.0 / 0.0;
      status = EcWarningZero;
    } else
      dst[i] = 1.0 / src[i];
  }
  return status;
}

int32_t RV(EcReciprocalInPlaceF64)(double * p, int32_t n, double floor)
{
  // Each slot is read before it is written, so src == dst works element by element.
  return RV(EcReciprocalF64)(p, p, n, floor);
}
