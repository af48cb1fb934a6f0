// The generic copies of the public conversions: inline loops.
#include "codec-engine/primitives/conversions.h"

int32_t ConvertI16ToF32_Generic(const int16_t * src, float * dst, int32_t len)
{
  if (!src || !dst)
    return EngineNullPointer;
  if (len < 1)
    return EngineBadLength;
  int32_t i = 0;
  // Four per pass while four remain, the tail loop taking the last 0 to 3: len 7 gives one pass
  // and three tail elements.
  for (; i + 4 <= len; i += 4) {
    dst[i] = (float)src[i];
    dst[i + 1] = (float)src[i + 1];
    dst[i + 2] = (float)src[i + 2];
    dst[i + 3] = (float)src[i + 3];
  }
  for (; i < len; ++i)
    dst[i] = (float)src[i];
  return EngineOk;
}

int32_t ConvertF32ToF64_Generic(const float * src, double * dst, int32_t len)
{
  if (!src || !dst)
    return EngineNullPointer;
  if (len < 1)
    return EngineBadLength;
  for (int32_t i = 0; i < len; ++i)
    dst[i] = (double)src[i];
  return EngineOk;
}
