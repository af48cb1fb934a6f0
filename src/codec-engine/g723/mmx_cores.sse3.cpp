// The weighting and noise cores that nothing calls: one code for the SSE3
// and SSSE3 copies.
#include "codec-engine/g723/mmx_core_bodies.h"
#include "codec-engine/g723/mmx_cores.h"

extern "C" {

// The rounding term r is added to the wrapped weighted sum before the shift, and a shift count
// above 31 acts as 31.
void AddWeightedI16CoreMmx_Sse3(const int16_t * x, int32_t wx, const int16_t * y, int32_t wy, int16_t * dst, int32_t len,
                                int32_t shift, int32_t r)
{
  MmxCoreAddWeighted(x, wx, y, wy, dst, len, shift, r);
}

// Unlike the form above, there is no rounding term: each product is shifted on its own, then the
// two are added and saturated.
void AddWeightedTruncI16CoreMmx_Sse3(const int16_t * x, int32_t wx, const int16_t * y, int32_t wy, int16_t * dst,
                                     int32_t len, int32_t shift)
{
  MmxCoreAddWeightedTrunc(x, wx, y, wy, dst, len, shift);
}

void MulConstShiftRoundI16CoreMmx_Sse3(const int16_t * x, int32_t c, int16_t * dst, int32_t len, int32_t shift, int32_t r)
{
  MmxCoreMulConstShiftRound(x, c, dst, len, shift, r);
}

// Reads and updates *seed; the tables are read as 12 rows of 4 values each.
void GaussNoiseI16CoreMmx_Sse3(int16_t * seed, int16_t * dst, const int16_t * mulTable, const int16_t * addTable,
                               int32_t len)
{
  MmxCoreGaussNoise(seed, dst, mulTable, addTable, len);
}

} // extern "C"
