// The generic copies of the memory primitives.
#include "codec-engine/primitives/memory.h"

#include "codec-engine/core/arguments.h"
#include "codec-engine/vector/memory/memory_cores.h"

#include <string.h>

// Fills 32-bit elements with one bit pattern. SetF32 and SetI32 share this path, and it checks len
// directly rather than through a byte count.
static int32_t Fill32(int32_t bits, void * dst, int32_t len)
{
  if (!dst)
    return EngineNullPointer;
  if (len < 1)
    return EngineBadLength;
  SetI32Core_Generic(bits, dst, len);
  return EngineOk;
}

// EngineByteCount both validates len and converts it to bytes. Its status is returned unchanged,
// and bytes are cleared only when it answers EngineOk.
static int32_t Zero(void * dst, int32_t len, int32_t elementSize)
{
  int32_t bytes;
  if (!dst)
    return EngineNullPointer;
  const int32_t status = EngineByteCount(len, elementSize, &bytes);
  if (status == EngineOk)
    ZeroBytesCore_Generic(dst, bytes);
  return status;
}

// The same checks as Zero, then a byte copy with no overlap handling.
static int32_t Copy(const void * src, void * dst, int32_t len, int32_t elementSize)
{
  int32_t bytes;
  if (!src || !dst)
    return EngineNullPointer;
  const int32_t status = EngineByteCount(len, elementSize, &bytes);
  if (status == EngineOk)
    CopyBytesCore_Generic(src, dst, bytes);
  return status;
}

// Byte by byte, away from the overlap: forward when the source lies above
// the destination, backward when below.
static int32_t Move(const void * src, void * dst, int32_t len, int32_t elementSize)
{
  int32_t bytes;
  if (!src || !dst)
    return EngineNullPointer;
  const int32_t status = EngineByteCount(len, elementSize, &bytes);
  if (status != EngineOk)
    return status;
  const uint8_t * s = (const uint8_t *)src;
  uint8_t * d = (uint8_t *)dst;
  // When the source lies above, each source byte is read before the forward walk can overwrite it.
  // Example: src = dst + 1 reads s[i] = d[i + 1] before d[i + 1] is written. Equal pointers copy
  // nothing.
  if (s > d) {
    for (int32_t i = 0; i < bytes; ++i)
      d[i] = s[i];
  } else if (s < d) {
    // i runs from bytes down to 1 and writes d[i - 1], so no index ever goes below zero.
    for (int32_t i = bytes; i > 0; --i)
      d[i - 1] = s[i - 1];
  }
  return EngineOk;
}

int32_t SetF32_Generic(float value, float * dst, int32_t len)
{
  int32_t bits;
  // Copies the float's bits rather than converting its value, so negative zero and NaN payloads
  // reach the fill unchanged.
  memcpy(&bits, &value, sizeof bits);
  return Fill32(bits, dst, len);
}

int32_t SetI32_Generic(int32_t value, int32_t * dst, int32_t len)
{
  return Fill32(value, dst, len);
}

int32_t ZeroU8_Generic(uint8_t * dst, int32_t len)
{
  // The element size passed here is the factor EngineByteCount applies to len; it is 1, 2 or 4
  // across these entries.
  return Zero(dst, len, 1);
}

int32_t ZeroI16_Generic(int16_t * dst, int32_t len)
{
  return Zero(dst, len, 2);
}

int32_t ZeroF32_Generic(float * dst, int32_t len)
{
  return Zero(dst, len, 4);
}

int32_t CopyI16_Generic(const int16_t * src, int16_t * dst, int32_t len)
{
  return Copy(src, dst, len, 2);
}

int32_t CopyF32_Generic(const float * src, float * dst, int32_t len)
{
  return Copy(src, dst, len, 4);
}

int32_t MoveI16_Generic(const int16_t * src, int16_t * dst, int32_t len)
{
  return Move(src, dst, len, 2);
}

int32_t MoveF32_Generic(const float * src, float * dst, int32_t len)
{
  return Move(src, dst, len, 4);
}
