// The generic memory cores: plain 4-byte steps, no streaming. A length of 0 or
// less writes nothing.
#include "codec-engine/vector/memory/memory_cores.h"

#include <string.h>

static int IsWordAligned(const uint8_t * p)
{
  return ((uintptr_t)p & 3) == 0;
}

// Single elements up to a 4-byte boundary, then 32 bytes per step as words
// holding the value twice.
void * SetI16Core_Generic(int16_t value, void * dst, int32_t n)
{
  const uint16_t half = (uint16_t)value;
  const uint32_t pair = ((uint32_t)half << 16) | half;
  uint8_t * d = (uint8_t *)dst;
  for (; n > 0 && ((uintptr_t)d & 2) != 0; --n, d += 2)
    memcpy(d, &half, 2);
  for (; n >= 16; n -= 16, d += 32)
    for (int k = 0; k < 8; ++k)
      memcpy(d + 4 * k, &pair, 4);
  for (; n > 0; --n, d += 2)
    memcpy(d, &half, 2);
  return dst;
}

void * SetI32Core_Generic(int32_t value, void * dst, int32_t n)
{
  uint8_t * d = (uint8_t *)dst;
  int32_t i = 0;
  for (; i + 8 <= n; i += 8, d += 32)
    for (int k = 0; k < 8; ++k)
      memcpy(d + 4 * k, &value, 4);
  for (; i < n; ++i, d += 4)
    memcpy(d, &value, 4);
  return dst;
}

void * ZeroBytesCore_Generic(void * dst, int32_t n)
{
  const uint32_t zero = 0;
  uint8_t * d = (uint8_t *)dst;
  for (; n > 0 && !IsWordAligned(d); --n)
    *d++ = 0;
  for (; n >= 32; n -= 32, d += 32)
    for (int k = 0; k < 8; ++k)
      memcpy(d + 4 * k, &zero, 4);
  for (; n > 0; --n)
    *d++ = 0;
  return dst;
}

void * CopyBytesCore_Generic(const void * src, void * dst, int32_t n)
{
  const uint8_t * s = (const uint8_t *)src;
  uint8_t * d = (uint8_t *)dst;
  for (; n > 0 && !IsWordAligned(d); --n)
    *d++ = *s++;
  for (; n >= 32; n -= 32, s += 32, d += 32) {
    for (int k = 0; k < 8; ++k) {
      uint32_t word;
      memcpy(&word, s + 4 * k, 4);
      memcpy(d + 4 * k, &word, 4);
    }
  }
  for (; n > 0; --n)
    *d++ = *s++;
  return dst;
}
