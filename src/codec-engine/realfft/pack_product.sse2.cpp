/*
 * SSE2 copies: the conjugate product computed in scalar single precision, and the reversal done by
 * the lane-wise in-place reverse over 32-bit integers.
 */
#include "codec-engine/realfft/pack_product.h"

#include "codec-engine/core/lanes.h"
#include "codec-engine/core/status.h"
#include "codec-engine/fft/reverse_lanes.h"

using namespace engine::ENGINE_LEVEL;

extern "C" {

// Each product rounded to single, then the sum or difference.
int32_t MulPackConjF32_Sse2(const float * a, float * b, int32_t len)
{
  if (!a || !b)
    return EngineNullPointer;
  if (len < 1)
    return EngineBadLength;
  b[0] = a[0] * b[0];
  int32_t pairs = (len - 1) / 2;
  if (len % 2 == 0) {
    b[len - 1] = a[len - 1] * b[len - 1];
    pairs = (len - 2) / 2;
  }
  for (int32_t k = 1; k <= pairs; ++k) {
    const float ar = a[2 * k - 1], ai = a[2 * k], br = b[2 * k - 1], bi = b[2 * k];
    // The four inputs are all read before b is written, so a may be b; the separate rounding of
    // each product means results may differ from the generic copy in the last bit.
    const float rr = ar * br, ii = ai * bi, ir = ai * br, ri = ar * bi;
    b[2 * k - 1] = rr + ii;
    b[2 * k] = ir - ri;
  }
  return EngineOk;
}

// As integer patterns, so that every NaN survives.
void FlipF32Core_Sse2(float * data, int32_t len)
{
  ReverseInPlace<int32_t, I32x4>(reinterpret_cast<int32_t *>(data), len);
}

}
