// The excitation update and the Q15 filter of the SSE3 module: one code for
// the SSE3, SSSE3, SSE4.1 and AVX-enabled copies.
#include "codec-engine/g723/filter_core_bodies.h"
#include "codec-engine/g723/filter_cores.h"

extern "C" {

void UpdateFilteredExcitation40I16_Sse3(const int16_t * h, int16_t * y, int32_t g, int32_t s, int32_t s0)
{
  FilterCoreUpdateExcitation40(h, y, g, s, s0);
}

void FirQ15I16_Sse3(const int16_t * c, const int16_t * x, int32_t taps, int16_t * y, int32_t n)
{
  if (taps == FilterCoreShortFir)
    FilterCoreFirQ15(c, x, FilterCoreShortFir, y, n, FilterCoreFirSaturatePairs);
  else
    FilterCoreFirQ15(c, x, FilterCoreLongFir, y, n, FilterCoreFirLow);
}

} // extern "C"
