/*
 * Reads and writes the SSE control register MXCSR by intrinsics; the reset and the rounding setter
 * are masked writes through SetMxcsrBits.
 */
#include "codec-engine/core/fp_control.h"

#include <xmmintrin.h>

extern "C" {

uint32_t GetMxcsr(void)
{
  return _mm_getcsr();
}

uint32_t SetMxcsrBits(uint32_t value, uint32_t mask)
{
  const uint32_t old = _mm_getcsr();
  _mm_setcsr((old & ~mask) | (value & mask));
  return old;
}

uint32_t ResetMxcsr(void)
{
  return SetMxcsrBits(0x1F80, 0xFFFFFFFF);
}

uint32_t SetMxcsrRounding(uint32_t rounding)
{
  return SetMxcsrBits(rounding, 0x6000);
}

} // extern "C"
