// The SIMD copies of the public conversions: the checks, then the core of
// the copy's own code.
#include "codec-engine/primitives/conversions.h"

#include "codec-engine/core/level.h"
#include "codec-engine/vector/conversions/conversion_cores.h"

namespace engine::ENGINE_LEVEL {
namespace {

template <class Source, class Destination>
int32_t Convert(const Source * src, Destination * dst, int32_t len,
                void (*core)(const Source *, Destination *, int32_t))
{
  if (!src || !dst)
    return EngineNullPointer;
  if (len < 1)
    return EngineBadLength;
  core(src, dst, len);
  return EngineOk;
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

int32_t ConvertI16ToF32_Sse2(const int16_t * src, float * dst, int32_t len)
{
  return Convert(src, dst, len, ConvertI16ToF32Core_Sse2);
}

int32_t ConvertF32ToF64_Sse2(const float * src, double * dst, int32_t len)
{
  return Convert(src, dst, len, ConvertF32ToF64Core_Sse2);
}

int32_t ConvertF32ToF64_Sse3(const float * src, double * dst, int32_t len)
{
  return Convert(src, dst, len, ConvertF32ToF64Core_Sse3);
}

int32_t ConvertF32ToF64_Ssse3(const float * src, double * dst, int32_t len)
{
  return Convert(src, dst, len, ConvertF32ToF64Core_Ssse3);
}

} // extern "C"
