// The SIMD copies of the random generator, slots 1 to 5: bounds combined in
// single precision, then widened.
#include "codec-engine/core/level.h"
#include "codec-engine/echo/random/random_uniform.h"

#include <emmintrin.h>

namespace engine::ENGINE_LEVEL {
namespace {
#include "codec-engine/echo/random/random_uniform_body.inc"

// The processor's conversion in its rounding mode (nearest, ties to even).
void StoreNearest(void * dst, int32_t i, double value, int32_t)
{
  static_cast<int16_t *>(dst)[i] = static_cast<int16_t>(_mm_cvtsd_si32(_mm_set_sd(value)));
}

// Pairs converted together to nearest, a lone value truncated.
void StorePairsNearest(void * dst, int32_t i, double value, int32_t lone)
{
  static_cast<int16_t *>(dst)[i] = static_cast<int16_t>(lone ? _mm_cvttsd_si32(_mm_set_sd(value))
                                                              : _mm_cvtsd_si32(_mm_set_sd(value)));
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

void RandomUniformF32Core_Sse2(float * dst, int32_t len, float low, float high, int32_t * seed)
{
  const float sum = low + high, difference = high - low;
  RandomValues(dst, len, static_cast<double>(sum) * 0.5, static_cast<double>(difference),
               reinterpret_cast<uint32_t *>(seed), StoreFloat);
}

int32_t RandomUniformF32_Sse2(float * dst, int32_t len, float low, float high, int32_t * seed)
{
  if (!dst || !seed)
    return EcNullPointer;
  if (len < 1)
    return EcBadLength;
  RandomUniformF32Core_Sse2(dst, len, low, high, seed);
  return EngineOk;
}

void RandomUniformI16Core_Sse2(int16_t * dst, int32_t len, int16_t low, int16_t high, uint32_t * seed)
{
  RandomWords(dst, len, low, high, seed, StoreNearest);
}

void RandomUniformI16Core_Sse41(int16_t * dst, int32_t len, int16_t low, int16_t high, uint32_t * seed)
{
  RandomWords(dst, len, low, high, seed, StorePairsNearest);
}

int32_t RandomUniformI16_Sse2(int16_t * dst, int32_t len, int16_t low, int16_t high, uint32_t * seed)
{
  return RandomUniformWords(dst, len, low, high, seed, RandomUniformI16Core_Sse2);
}

int32_t RandomUniformI16_Sse41(int16_t * dst, int32_t len, int16_t low, int16_t high, uint32_t * seed)
{
  return RandomUniformWords(dst, len, low, high, seed, RandomUniformI16Core_Sse41);
}

} // extern "C"
