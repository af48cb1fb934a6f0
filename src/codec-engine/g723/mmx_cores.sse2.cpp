// The SSE2 module's weighting and noise cores that nothing calls: the bodies
// of the SSE3 and SSSE3 ones under their SSE2 names.
#include "codec-engine/g723/mmx_core_bodies.h"
#include "codec-engine/g723/mmx_cores.h"

extern "C" {

void WeightedSumRoundI16Core_Sse2(const int16_t * x, int32_t a, const int16_t * y, int32_t b, int16_t * dst, int32_t len,
                                  int32_t shift, int32_t half)
{
  MmxCoreAddWeighted(x, a, y, b, dst, len, shift, half);
}

void WeightedSumShiftI16Core_Sse2(const int16_t * x, int32_t a, const int16_t * y, int32_t b, int16_t * dst,
                                  int32_t len, int32_t shift)
{
  MmxCoreAddWeightedTrunc(x, a, y, b, dst, len, shift);
}

void MulConstShiftRoundI16Core_Sse2(const int16_t * x, int32_t c, int16_t * dst, int32_t len, int32_t shift,
                                    int32_t half)
{
  MmxCoreMulConstShiftRound(x, c, dst, len, shift, half);
}

void GaussianNoiseI16Core_Sse2(int16_t * seed, int16_t * dst, const int16_t * mul, const int16_t * add, int32_t count)
{
  MmxCoreGaussNoise(seed, dst, mul, add, count);
}

} // extern "C"
