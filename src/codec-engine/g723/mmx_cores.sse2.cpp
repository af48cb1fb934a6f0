// The SSE2, SSE4.1 and AVX modules' weighting and noise cores that nothing
// calls: the bodies of the SSE3 and SSSE3 ones under those modules' names.
#include "codec-engine/g723/mmx_core_bodies.h"
#include "codec-engine/g723/mmx_cores.h"

extern "C" {

// Weights are the low 16 bits, so a = 0x10002 weighs 2. With x = 100, y = 0, half = 1 and shift 1,
// the sum 201 gives 100.
void WeightedSumRoundI16Core_Sse2(const int16_t * x, int32_t a, const int16_t * y, int32_t b, int16_t * dst, int32_t len,
                                  int32_t shift, int32_t half)
{
  MmxCoreAddWeighted(x, a, y, b, dst, len, shift, half);
}

// Each product is shifted before the addition, so fractions are dropped per term: 3 and 3 with
// shift 1 give 1 + 1 = 2, not 3.
void WeightedSumShiftI16Core_Sse2(const int16_t * x, int32_t a, const int16_t * y, int32_t b, int16_t * dst,
                                  int32_t len, int32_t shift)
{
  MmxCoreAddWeightedTrunc(x, a, y, b, dst, len, shift);
}

// Saturation happens after the shift: c = 2, x = 30000, half 0 and shift 0 give 60000, which is
// stored as 32767.
void MulConstShiftRoundI16Core_Sse2(const int16_t * x, int32_t c, int16_t * dst, int32_t len, int32_t shift,
                                    int32_t half)
{
  MmxCoreMulConstShiftRound(x, c, dst, len, shift, half);
}

// The seed moves on by whole blocks of four, so a count of 5 stores 5 values but advances the seed
// twice. A count of 0 or less leaves both seed and dst untouched.
void GaussianNoiseI16Core_Sse2(int16_t * seed, int16_t * dst, const int16_t * mul, const int16_t * add, int32_t count)
{
  MmxCoreGaussNoise(seed, dst, mul, add, count);
}

// The SSE4.1 names take the same arguments in the same order and run the same bodies as the SSE2
// names above.
void AddWeightedRoundShiftI16Core_Sse41(const int16_t * x, int32_t wx, const int16_t * y, int32_t wy, int16_t * dst,
                                        int32_t len, int32_t shift, int32_t r)
{
  MmxCoreAddWeighted(x, wx, y, wy, dst, len, shift, r);
}

void AddWeightedShiftI16Core_Sse41(const int16_t * x, int32_t wx, const int16_t * y, int32_t wy, int16_t * dst,
                                   int32_t len, int32_t shift)
{
  MmxCoreAddWeightedTrunc(x, wx, y, wy, dst, len, shift);
}

void MulConstRoundShiftI16Core_Sse41(const int16_t * x, int32_t c, int16_t * dst, int32_t len, int32_t shift, int32_t r)
{
  MmxCoreMulConstShiftRound(x, c, dst, len, shift, r);
}

// Any count is handled; a partial last block is stored only up to count.
void RandomSum12I16Core_Sse41(int16_t * seed, int16_t * dst, const int16_t * mulTable, const int16_t * addTable,
                              int32_t count)
{
  MmxCoreGaussNoise(seed, dst, mulTable, addTable, count);
}

} // extern "C"
