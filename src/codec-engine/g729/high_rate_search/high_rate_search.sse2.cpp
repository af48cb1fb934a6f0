// Slots 1 to 5: single-precision sums; the negation is 0 - h, so +0 stays +0.
#include "codec-engine/g729/high_rate_search/high_rate_search.h"

#define G729_ACC float
#include "codec-engine/g729/high_rate_search/high_rate_search_body.inc"

extern "C" {

void G729AcelpSearchHighRateCorrMatrix_Sse2(const float * x, float * diag, float * blocks)
{
  HighRateCorrMatrix(x, diag, blocks);
}

void G729AcelpSearchHighRateSigns_Sse2(float * blocks, const float * sign, const float * invSign)
{
  HighRateSigns(blocks, sign, invSign);
}

#define G729_HIGH_RATE_SETUP_COPY(slot, correlate, fold)                                                       \
  void G729AcelpSearchHighRateSetup_##slot(const float * h, const float * sign, const float * invSign,         \
                                           float * hCopy, float * hNeg, float * diag, float * blocks)         \
  {                                                                                                          \
    for (int32_t n = 0; n < 40; ++n) {                                                                       \
      hCopy[n] = h[n];                                                                                       \
      hNeg[n] = 0.0f - h[n];                                                                                 \
    }                                                                                                        \
    G729AcelpSearchHighRateCorrMatrix_##correlate(hCopy, diag, blocks);                                     \
    G729AcelpSearchHighRateSigns_##fold(blocks, sign, invSign);                                              \
  }
G729_HIGH_RATE_SETUP_COPY(Sse2, Sse2, Sse2)
G729_HIGH_RATE_SETUP_COPY(Sse3, Sse3, Sse3)
G729_HIGH_RATE_SETUP_COPY(Ssse3, Ssse3, Ssse3)
G729_HIGH_RATE_SETUP_COPY(Sse41, Sse41, Ssse3)
G729_HIGH_RATE_SETUP_COPY(Avx, Avx, Ssse3)
#undef G729_HIGH_RATE_SETUP_COPY

} // extern "C"
