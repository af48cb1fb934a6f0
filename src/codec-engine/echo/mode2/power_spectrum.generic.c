// The generic copy of the scaled power spectrum: 64-bit integer powers.
#include "codec-engine/echo/mode2/control.h"

#include "codec-engine/primitives/checks.h"
#include "codec-engine/primitives/memory.h"

// For each bin, re^2 + im^2 is formed in unsigned 64 bits, scaled by 2^-shift and held at
// INT32_MAX: re 3, im 4 and shift -1 give 50. Left shifts apply only to powers of at most
// INT32_MAX and by at most 30 bits, so they stay within 64 bits.
int32_t PowerSpectrumScaledI32_Generic(const int32_t * src, int32_t * dst, int32_t n, int32_t shift)
{
  const int32_t status = CheckVectors(src, dst, n);
  if (status != EngineOk)
    return status;
  if (shift > 63)
    return ZeroF32_Generic((float *)dst, n);
  for (int32_t i = 0; i < n; ++i) {
    const int64_t re = src[2 * i], im = src[2 * i + 1];
    const uint64_t v = (uint64_t)(re * re) + (uint64_t)(im * im);
    uint64_t r;
    if (shift < -30)
      r = v != 0 ? INT32_MAX : 0;
    else if (shift >= 0)
      r = v >> shift;
    else
      r = v > INT32_MAX ? INT32_MAX : v << -shift;
    dst[i] = (int32_t)(r > INT32_MAX ? INT32_MAX : r);
  }
  return EngineOk;
}
