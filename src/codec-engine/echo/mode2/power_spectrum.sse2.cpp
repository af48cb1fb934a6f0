// The SIMD copies of the scaled power spectrum: the power in double
// precision, scaled, limited and truncated (the integer result wherever the
// power stays below 2^53 or the shift at most 22).
#include "codec-engine/echo/mode2/control.h"

#include "codec-engine/primitives/checks.h"
#include "codec-engine/primitives/memory.h"

#include <math.h>

extern "C" int32_t PowerSpectrumScaledI32_Sse2(const int32_t * src, int32_t * dst, int32_t n, int32_t shift)
{
  const int32_t status = CheckVectors(src, dst, n);
  if (status != EngineOk)
    return status;
  if (shift > 63)
    return ZeroF32_Sse2(reinterpret_cast<float *>(dst), n);
  const double scale = ldexp(1.0, -(shift < -30 ? -31 : shift));
  for (int32_t i = 0; i < n; ++i) {
    const double re = src[2 * i], im = src[2 * i + 1];
    const double v = (re * re + im * im) * scale;
    dst[i] = v >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(v);
  }
  return EngineOk;
}
