// The SIMD copies of the memory primitives, slots 1 to 5: SSE2-level code
// whose copies differ only in the core they hand the work to.
#include "codec-engine/primitives/memory.h"

#include "codec-engine/core/arguments.h"
#include "codec-engine/core/level.h"
#include "codec-engine/vector/memory/memory_cores.h"

#include <string.h>

namespace engine::ENGINE_LEVEL {
namespace {

// Every slot's fill uses the SSE2 core; only the null check and len < 1 guard it.
int32_t Fill32(int32_t bits, void * dst, int32_t len)
{
  if (!dst)
    return EngineNullPointer;
  if (len < 1)
    return EngineBadLength;
  SetI32Core_Sse2(bits, dst, len);
  return EngineOk;
}

// The element size is a template argument, so each entry point gets its own byte-count multiplier
// at compile time.
template <int32_t elementSize>
int32_t Zero(void * dst, int32_t len)
{
  int32_t bytes;
  if (!dst)
    return EngineNullPointer;
  const int32_t status = EngineByteCount(len, elementSize, &bytes);
  // Nothing is written unless EngineByteCount answers EngineOk, and its status passes straight
  // back to the caller.
  if (status == EngineOk)
    ZeroBytesCore_Sse2(dst, bytes);
  return status;
}

// Hands the bytes of len elements to a copy or move core of this level's
// code.
template <int32_t elementSize, auto core>
int32_t Transfer(const void * src, void * dst, int32_t len)
{
  int32_t bytes;
  if (!src || !dst)
    return EngineNullPointer;
  const int32_t status = EngineByteCount(len, elementSize, &bytes);
  if (status == EngineOk)
    core(src, dst, bytes);
  return status;
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

int32_t SetF32_Sse2(float value, float * dst, int32_t len)
{
  int32_t bits;
  // Bitwise transfer of the float, so the SSE2 fill stores negative zero and NaN payloads exactly.
  memcpy(&bits, &value, sizeof bits);
  return Fill32(bits, dst, len);
}

// SetI32 passes its value directly as the bit pattern.
int32_t SetI32_Sse2(int32_t value, int32_t * dst, int32_t len)
{
  return Fill32(value, dst, len);
}

int32_t ZeroU8_Sse2(uint8_t * dst, int32_t len)
{
  return Zero<1>(dst, len);
}

int32_t ZeroI16_Sse2(int16_t * dst, int32_t len)
{
  return Zero<2>(dst, len);
}

int32_t ZeroF32_Sse2(float * dst, int32_t len)
{
  return Zero<4>(dst, len);
}

// The Sse2, Sse3 and Ssse3 copies of CopyI16 differ only in the copy core they name.
int32_t CopyI16_Sse2(const int16_t * src, int16_t * dst, int32_t len)
{
  return Transfer<2, CopyBytesCore_Sse2>(src, dst, len);
}

int32_t CopyI16_Sse3(const int16_t * src, int16_t * dst, int32_t len)
{
  return Transfer<2, CopyBytesCore_Sse3>(src, dst, len);
}

int32_t CopyI16_Ssse3(const int16_t * src, int16_t * dst, int32_t len)
{
  return Transfer<2, CopyBytesCore_Ssse3>(src, dst, len);
}

int32_t CopyF32_Sse2(const float * src, float * dst, int32_t len)
{
  return Transfer<4, CopyBytesCore_Sse2>(src, dst, len);
}

int32_t CopyF32_Sse3(const float * src, float * dst, int32_t len)
{
  return Transfer<4, CopyBytesCore_Sse3>(src, dst, len);
}

int32_t CopyF32_Ssse3(const float * src, float * dst, int32_t len)
{
  return Transfer<4, CopyBytesCore_Ssse3>(src, dst, len);
}

// The move entries pass a move core; the header requires these for ranges that overlap in any way.
int32_t MoveI16_Sse2(const int16_t * src, int16_t * dst, int32_t len)
{
  return Transfer<2, MoveBytesCore_Sse2>(src, dst, len);
}

int32_t MoveI16_Ssse3(const int16_t * src, int16_t * dst, int32_t len)
{
  return Transfer<2, MoveBytesCore_Ssse3>(src, dst, len);
}

int32_t MoveF32_Sse2(const float * src, float * dst, int32_t len)
{
  return Transfer<4, MoveBytesCore_Sse2>(src, dst, len);
}

int32_t MoveF32_Ssse3(const float * src, float * dst, int32_t len)
{
  return Transfer<4, MoveBytesCore_Ssse3>(src, dst, len);
}

} // extern "C"
