// The generic copies of the scaled conversions: scalar code on the x87 unit,
// whose extended precision holds every scaled product exactly.
#include "codec-engine/echo/samples/scaled_conversions.h"

#include "codec-engine/primitives/checks.h"

#include <string.h>

static float ClampedPow2(int32_t s)
{
  if (s < -112)
    s = -112;
  if (s > 126)
    s = 126;
  // 1.0 with s taken off its exponent field.
  const uint32_t bits = (uint32_t)(127 - s) << 23;
  float factor;
  memcpy(&factor, &bits, sizeof factor);
  return factor;
}

int32_t ConvertI16ToF32Scale_Generic(const int16_t * src, float * dst, int32_t len, int32_t scaleFactor)
{
  const int32_t status = CheckVectors(src, dst, len);
  if (status != EngineOk)
    return status;
  if (scaleFactor == 0) {
    for (int32_t i = 0; i < len; ++i)
      dst[i] = (float)src[i];
    return EngineOk;
  }
  const float factor = ClampedPow2(scaleFactor);
  for (int32_t i = 0; i < len; ++i)
    dst[i] = (float)src[i] * factor;
  return EngineOk;
}

static int16_t Saturated(long double y, int32_t roundMode)
{
  if (y != y)
    return 0;
  if (roundMode == 0 || roundMode == 1) {
    if (y > 32767.0L)
      return 32767;
    if (y < -32768.0L)
      return -32768;
    if (roundMode == 0)
      return (int16_t)(int32_t)y;
  } else {
    if (y >= 32767.0L)
      return 32767;
    if (y <= -32768.0L)
      return -32768;
  }
  const long double sum = y >= 0 ? y + 0.5L : y - 0.5L;
  int32_t value = (int32_t)sum;
  // Ties to even: a half-way value that truncated to an odd one steps back.
  if (roundMode == 1 && (value & 1) != 0 && (long double)value == sum)
    value += value > 0 ? -1 : 1;
  return (int16_t)value;
}

int32_t ConvertF32ToI16Scale_Generic(const float * src, int16_t * dst, int32_t len, int32_t roundMode,
                                     int32_t scaleFactor)
{
  const int32_t status = CheckVectors(src, dst, len);
  if (status != EngineOk)
    return status;
  long double factor = 1.0L;
  for (int32_t k = scaleFactor; k > 0; --k)
    factor *= 0.5L;
  for (int32_t k = scaleFactor; k < 0; ++k)
    factor *= 2.0L;
  for (int32_t i = 0; i < len; ++i) {
    const long double y = scaleFactor == 0 ? (long double)src[i] : (long double)src[i] * factor;
    dst[i] = Saturated(y, roundMode);
  }
  return EngineOk;
}
