#include "codec-engine/echo/int_fft/int_conversions.h"

extern "C" {
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/echo/int_fft/int_conversions.def"
}

void ThresholdF32Core(float level, const float * src, float * dst, int32_t n, int32_t mode)
{
  for (int32_t i = 0; i < n; ++i) {
    const float x = src[i];
    // The comparisons fail for a NaN, which therefore becomes the level.
    dst[i] = mode == 1 ? (x <= level ? x : level) : (x >= level ? x : level);
  }
}

void ThresholdF32InPlaceCore(float level, float * x, int32_t n, int32_t mode)
{
  ThresholdF32Core(level, x, x, n, mode);
}
