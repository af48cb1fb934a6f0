/*
 * Downsamples and upsamples float vectors by an integer factor, moving each sample with memcpy and
 * carrying the phase across blocks.
 */
#include "codec-engine/resample/resample.h"

#include "codec-engine/primitives/memory.h"

#include <string.h>

// Samples move as 32-bit words, so that the x87 unit never quiets a NaN.
int32_t DownsampleF32_Generic(const float * src, int32_t srcLen, float * dst, int32_t * dstLen, int32_t factor,
                              int32_t * phase)
{
  const int32_t status = CheckResample(src, srcLen, dst, dstLen, factor, phase);
  if (status != EngineOk)
    return status;
  // Factor 1 leaves *phase as it is, and *dstLen changes only when the copy succeeds.
  if (factor == 1) {
    const int32_t copied = CopyF32_Generic(src, dst, srcLen);
    if (copied == EngineOk)
      *dstLen = srcLen;
    return copied;
  }
  int32_t count = 0;
  // Example: phase 1, factor 3 and srcLen 10 keep indices 1, 4 and 7, so count is 3 and the next
  // phase is 1 + 9 - 10 = 0, the first sample of the next block.
  for (int32_t i = *phase; i < srcLen; i += factor)
    memcpy(&dst[count++], &src[i], sizeof(float));
  *dstLen = count;
  *phase += count * factor - srcLen;
  return EngineOk;
}

int32_t UpsampleF32_Generic(const float * src, int32_t srcLen, float * dst, int32_t * dstLen, int32_t factor,
                            int32_t * phase)
{
  const int32_t status = CheckResample(src, srcLen, dst, dstLen, factor, phase);
  if (status != EngineOk)
    return status;
  *dstLen = srcLen * factor;
  if (factor == 1)
    return CopyF32_Generic(src, dst, srcLen);
  for (int32_t k = 0, o = 0; k < srcLen; ++k)
    for (int32_t j = 0; j < factor; ++j, ++o) {
      // Each group of factor outputs holds src[k] at offset *phase and zeros everywhere else.
      if (j == *phase)
        memcpy(&dst[o], &src[k], sizeof(float));
      else
        dst[o] = 0.0f;
    }
  return EngineOk;
}
