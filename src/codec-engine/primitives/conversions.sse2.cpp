// The SIMD copies of the public conversions: the checks, then the core of
// the copy's own code.
#include "codec-engine/primitives/conversions.h"

#include "codec-engine/primitives/checks.h"
#include "codec-engine/vector/conversions/conversion_cores.h"

using namespace engine::ENGINE_LEVEL;

extern "C" {

int32_t ConvertI16ToF32_Sse2(const int16_t * src, float * dst, int32_t len)
{
  return CheckedCall(src, dst, len, ConvertI16ToF32Core_Sse2);
}

int32_t ConvertF32ToF64_Sse2(const float * src, double * dst, int32_t len)
{
  return CheckedCall(src, dst, len, ConvertF32ToF64Core_Sse2);
}

int32_t ConvertF32ToF64_Sse3(const float * src, double * dst, int32_t len)
{
  return CheckedCall(src, dst, len, ConvertF32ToF64Core_Sse3);
}

int32_t ConvertF32ToF64_Ssse3(const float * src, double * dst, int32_t len)
{
  return CheckedCall(src, dst, len, ConvertF32ToF64Core_Ssse3);
}

} // extern "C"
