// Slots 1 to 5: the matrix in single-precision sums, the search as in slot 0.
#include "codec-engine/g729/low_rate_search/low_rate_search.h"

#include "codec-engine/primitives/memory.h"

#define G729_ACC float
#include "codec-engine/g729/low_rate_search/low_rate_search_body.inc"

extern "C" {

void G729CorrMatrixLowRateCore_Sse2(const float * h, float * rr)
{
  LowRateCorrMatrix(h, rr);
}

int32_t G729CorrMatrixLowRate_Sse2(const float * h, float * rr)
{
  if (!h || !rr)
    return EngineNullPointer;
  G729CorrMatrixLowRateCore_Sse2(h, rr);
  return EngineOk;
}

#define G729_LOW_RATE_SEARCH_COPY(slot)                                                                        \
  int32_t G729AcelpSearchLowRate_##slot(float * dn, float * rr, const float * h, float * code, float * y,    \
                                        int32_t * indexes)                                                   \
  {                                                                                                          \
    return LowRateSearchChecked(dn, rr, h, code, y, indexes, &ZeroF32_##slot);                               \
  }
G729_LOW_RATE_SEARCH_COPY(Sse2)
G729_LOW_RATE_SEARCH_COPY(Sse3)
G729_LOW_RATE_SEARCH_COPY(Ssse3)
G729_LOW_RATE_SEARCH_COPY(Sse41)
G729_LOW_RATE_SEARCH_COPY(Avx)
#undef G729_LOW_RATE_SEARCH_COPY

} // extern "C"
