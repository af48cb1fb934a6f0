// The SIMD copies of the random generator, slots 1 to 5: bounds combined in
// single precision, then widened.
#include "codec-engine/core/level.h"
#include "codec-engine/echo/random/random_uniform.h"

namespace engine::ENGINE_LEVEL {
namespace {
#include "codec-engine/echo/random/random_uniform_body.inc"
} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" int32_t RandomUniformF32_Sse2(float * dst, int32_t len, float low, float high, int32_t * seed)
{
  const float sum = low + high, difference = high - low;
  return RandomUniform(dst, len, static_cast<double>(sum) * 0.5, static_cast<double>(difference), seed);
}
