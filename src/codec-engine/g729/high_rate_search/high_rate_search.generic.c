#include "codec-engine/g729/high_rate_search/high_rate_search.h"

#define G729_ACC double
#include "codec-engine/g729/high_rate_search/high_rate_search_body.inc"

void G729AcelpSearchHighRateCorrMatrix_Generic(const float * x, float * diag, float * blocks)
{
  HighRateCorrMatrix(x, diag, blocks);
}

void G729AcelpSearchHighRateSigns_Generic(float * blocks, const float * sign, const float * invSign)
{
  HighRateSigns(blocks, sign, invSign);
}

void G729AcelpSearchHighRateSetup_Generic(const float * h, const float * sign, const float * invSign, float * hCopy,
                                          float * hNeg, float * diag, float * blocks)
{
  for (int32_t n = 0; n < 40; ++n) {
    hCopy[n] = h[n];
    hNeg[n] = -h[n];
  }
  G729AcelpSearchHighRateCorrMatrix_Generic(hCopy, diag, blocks);
  G729AcelpSearchHighRateSigns_Generic(blocks, sign, invSign);
}
