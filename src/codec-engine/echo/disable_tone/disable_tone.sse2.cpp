// The SIMD copies of the disable-tone detector, slots 1 to 5: the shared
// body at the SSE2 level.
#include "codec-engine/core/level.h"
#include "codec-engine/echo/disable_tone/disable_tone.h"

namespace engine::ENGINE_LEVEL {
namespace {
#include "codec-engine/echo/disable_tone/disable_tone_body.inc"
} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

int32_t DetectDisableToneInit_Sse2(void * state, int32_t rate)
{
  return ToneInit(state, rate);
}

int32_t EcControllerInit_Sse2(void * state, int32_t rate)
{
  return DetectDisableToneInit_Sse2(state, rate);
}

int32_t DetectDisableToneF32_Sse2(const float * values, int32_t count, int32_t * detected, void * state)
{
  return ToneDetect(values, count, detected, state);
}

} // extern "C"
