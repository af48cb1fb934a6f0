/*
 * SSE2 copies of the reversal kernels, each a thin wrapper over ReverseInPlace or ReverseCopy with
 * the lane type of its element width. The asserts, active only in debug builds, are their sole
 * checks of counts and overlap.
 */
#include "codec-engine/fft/array_reverse.h"

#include "codec-engine/fft/reverse_lanes.h"

#include <assert.h>

using namespace engine::ENGINE_LEVEL;

namespace {

// True when two byte ranges of the same length share no byte; a range ending exactly where the
// other begins counts as apart.
[[maybe_unused]] bool Apart(const void * a, const void * b, int32_t bytes)
{
  const uintptr_t x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
  return x + uintptr_t(bytes) <= y || y + uintptr_t(bytes) <= x;
}

} // namespace

extern "C" {

void FlipU8Core_Sse2(uint8_t * data, int32_t n)
{
  assert(n >= 0);
  ReverseInPlace<uint8_t, U8x16>(data, n);
}

void FlipI16Core_Sse2(int16_t * data, int32_t n)
{
  assert(n >= 0);
  ReverseInPlace<int16_t, I16x8>(data, n);
}

void FlipCopyU8Core_Sse2(const uint8_t * src, uint8_t * dst, int32_t n)
{
  assert(n >= 1 && Apart(src, dst, n));
  ReverseCopy<uint8_t, U8x16>(src, dst, n);
}

void FlipCopyI16Core_Sse2(const int16_t * src, int16_t * dst, int32_t n)
{
  assert(n >= 1 && Apart(src, dst, 2 * n));
  ReverseCopy<int16_t, I16x8>(src, dst, n);
}

void FlipCopyF32Core_Sse2(const float * src, float * dst, int32_t n)
{
  assert(n >= 1 && Apart(src, dst, 4 * n));
  // Floats move as 32-bit integers, so every bit pattern, NaNs included, is copied unchanged.
  ReverseCopy<int32_t, I32x4>(reinterpret_cast<const int32_t *>(src), reinterpret_cast<int32_t *>(dst), n);
}

}
