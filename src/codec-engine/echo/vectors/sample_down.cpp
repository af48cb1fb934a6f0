/*
 * Keeps every factor-th element of a block, carrying the position across blocks in *phase so that
 * successive blocks decimate as one stream. The complex variants copy two doubles per kept
 * element.
 */
#include "codec-engine/echo/vectors/sample_down.h"

namespace {

// width doubles per element.
void SampleDown(const double * src, int32_t srcLen, double * dst, int32_t * dstLen, int32_t factor,
                int32_t * phase, int32_t width)
{
  // *phase is the first index to keep, and on return it is that index for the next block. For
  // example, srcLen 10, factor 4 and phase 1 keep 1, 5 and 9, giving count 3 and phase 3.
  int32_t count = 0, i = *phase;
  for (; i < srcLen; i += factor, ++count)
    for (int32_t w = 0; w < width; ++w)
      dst[width * count + w] = src[width * i + w];
  *dstLen = count;
  *phase = i - srcLen;
}

} // namespace

extern "C" {

void SampleDownF64(const double * src, int32_t srcLen, double * dst, int32_t * dstLen, int32_t factor,
                   int32_t * phase)
{
  SampleDown(src, srcLen, dst, dstLen, factor, phase, 1);
}

void SampleDown2F64(const double * src, int32_t srcLen, double * dst, int32_t * dstLen, int32_t * phase)
{
  SampleDown(src, srcLen, dst, dstLen, 2, phase, 1);
}

void SampleDownComplexF64(const double * src, int32_t srcLen, double * dst, int32_t * dstLen,
                          int32_t factor, int32_t * phase)
{
  SampleDown(src, srcLen, dst, dstLen, factor, phase, 2);
}

void SampleDown2ComplexF64(const double * src, int32_t srcLen, double * dst, int32_t * dstLen,
                           int32_t * phase)
{
  SampleDown(src, srcLen, dst, dstLen, 2, phase, 2);
}

}
