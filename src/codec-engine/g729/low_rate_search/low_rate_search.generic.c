/*
 * Generic kernels of the low-rate search. The correlation matrix comes from double-precision
 * running sums gathered through the shared table. The search runs through the shared body with a
 * double-precision pair scorer.
 */
#include "codec-engine/g729/low_rate_search/low_rate_search.h"

#include "codec-engine/primitives/memory.h"

#include "codec-engine/g729/low_rate_search/low_rate_search_body.inc"

// Each lag's running sum in double precision, rounded as it is stored.
static void LowRateChains(const float * h, float * chains)
{
  for (int32_t d = 0; d < 40; ++d) {
    double s = 0;
    for (int32_t k = 0; k + d < 40; ++k) {
      s += (double)h[k] * h[k + d];
      // Every partial sum is kept, because each matrix entry needs its lag's sum cut at a
      // different k; for d = 1, entry 1 is h0 h1 and entry 41 adds h1 h2.
      chains[40 * k + d] = (float)s;
    }
  }
}

static int32_t LowRateScoreBlock(const float * absA, const float * absB, const float * energyA, const float * energyB,
                                 const float * block, double * best)
{
  int32_t found = -1;
  for (int32_t i = 0; i < 8; ++i)
    for (int32_t j = 0; j < 8; ++j) {
      const double ps = (double)absB[j] + (double)absA[i];
      const double sq = ps * ps;
      const double alp = ((double)energyB[j] + (double)energyA[i]) + 2.0 * (double)block[8 * i + j];
      // Compares sq / alp with best[0] / best[1] by cross-multiplying, so nothing is divided; the
      // strict test keeps the first pair on ties, and -1 means no pair in the block beat the best.
      if (best[0] * alp < best[1] * sq) {
        best[0] = sq;
        best[1] = alp;
        found = 8 * i + j;
      }
    }
  return found;
}

void G729CorrMatrixLowRateCore_Generic(const float * h, float * rr)
{
  float chains[G729_LOW_RATE_CHAIN_TABLE_SIZE];
  LowRateChains(h, chains);
  LowRateGatherMatrix(chains, rr);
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
  return LowRateSearchChecked(dn, rr, h, code, y, indexes, &ZeroF32_Generic, &LowRateScoreBlock);
}
