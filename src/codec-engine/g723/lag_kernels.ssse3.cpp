// The forward and fixed-shape cross-correlation kernels that no entry
// selects: one code for the SSSE3, SSE4.1 and AVX-enabled copies.
#include "codec-engine/g723/lag_kernel_bodies.h"
#include "codec-engine/g723/lag_kernels.h"

namespace {

enum
{
  ShortSegment = 40,
  LongSegment = 80,
  ShortLags = 3
};

} // namespace

extern "C" {

int32_t MaxCrossCorrLag40By3I16_Ssse3(const int16_t * x, const int16_t * y, int32_t * max)
{
  return LagKernelBestBackLag(x, ShortSegment, y, ShortLags, max);
}

void CrossCorrLagsForwardI16_Ssse3(const int16_t * x, int32_t len, const int16_t * y, int32_t * out, int32_t count)
{
  LagKernelForwardDoubled(x, len, y, out, count);
}

void CrossCorrLagsForward80I16_Ssse3(const int16_t * x, const int16_t * y, int32_t * out, int32_t count)
{
  LagKernelForwardDoubled(x, LongSegment, y, out, count);
}

} // extern "C"
