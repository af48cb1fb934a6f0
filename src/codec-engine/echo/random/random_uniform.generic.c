// The generic copy of the random generator: bounds combined in double
// precision.
#include "codec-engine/echo/random/random_uniform_body.inc"

int32_t RandomUniformF32_Generic(float * dst, int32_t len, float low, float high, int32_t * seed)
{
  const double mid = ((double)low + (double)high) * 0.5;
  const double span = (double)high - (double)low;
  return RandomUniform(dst, len, mid, span, seed);
}
