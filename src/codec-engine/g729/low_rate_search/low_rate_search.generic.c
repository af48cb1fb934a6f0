#include "codec-engine/g729/low_rate_search/low_rate_search.h"

#include "codec-engine/primitives/memory.h"

#define G729_ACC double
#include "codec-engine/g729/low_rate_search/low_rate_search_body.inc"

void G729CorrMatrixLowRateCore_Generic(const float * h, float * rr)
{
  LowRateCorrMatrix(h, rr);
}

int32_t G729CorrMatrixLowRate_Generic(const float * h, float * rr)
{
  if (!h || !rr)
    return EngineNullPointer;
  G729CorrMatrixLowRateCore_Generic(h, rr);
  return EngineOk;
}

int32_t G729AcelpSearchLowRate_Generic(float * dn, float * rr, const float * h, float * code, float * y,
                                       int32_t * indexes)
{
  return LowRateSearchChecked(dn, rr, h, code, y, indexes, &ZeroF32_Generic);
}
