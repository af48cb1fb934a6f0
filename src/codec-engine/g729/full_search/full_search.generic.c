#include "codec-engine/g729/full_search/full_search.h"

#include "codec-engine/primitives/memory.h"

#include "codec-engine/g729/full_search/full_search_body.inc"

// The 16 candidates by index, track 3 before track 4; energies and squares
// in double precision, the best kept in single precision.
static int32_t FourthGeneric(const float * absD, const float * rr, int32_t k0, int32_t k1, int32_t k2, float ps2,
                             float alp2, float * psk, float * alpk)
{
  int32_t code = -1;
  for (int32_t k = 0; k < 8; ++k) {
    for (int32_t t = 0; t < 2; ++t) {
      const int32_t block = 64 * t;
      const double ps3 = (double)absD[24 + 8 * t + k] + ps2;
      const double sq = ps3 * ps3;
      const double rows = ((double)rr[40 + 5 * 64 + block + 8 * k1 + k] + rr[40 + 2 * 64 + block + 8 * k0 + k]) +
                          rr[40 + 7 * 64 + block + 8 * k2 + k];
      const double alp3 = ((double)rr[24 + 8 * t + k] + alp2) + 2.0 * rows;
      if ((double)*psk * alp3 - (double)*alpk * sq < 0.0) {
        *psk = (float)sq;
        *alpk = (float)alp3;
        code = 2 * k + t;
      }
    }
  }
  return code;
}

void G729AcelpSearchSigns_Generic(float * cross, const float * sign)
{
  for (int32_t b = 0; b < 9; ++b)
    for (int32_t i = 0; i < 8; ++i)
      for (int32_t j = 0; j < 8; ++j)
        cross[64 * b + 8 * i + j] *= sign[8 * FullSearchBlocks[b][1] + j] * sign[8 * FullSearchBlocks[b][0] + i];
}

int32_t G729AcelpSearch_Generic(const float * dn, float * rr, float * code, int32_t * params, int32_t * budget,
                                int32_t subframeOffset)
{
  if (!dn || !rr || !code || !params || !budget)
    return EngineNullPointer;
  float sign[40], absD[40];
  FullSearchArrange(dn, sign, absD);
  double sum = 0.0;
  for (int32_t i = 0; i < 24; ++i)
    sum += absD[i];
  const double maxima = (double)FullSearchTrackMax(absD) + FullSearchTrackMax(absD + 8) + FullSearchTrackMax(absD + 16);
  const double average = sum * 0.125;
  const float threshold = (float)(average + (maxima - average) * 0.4);
  G729AcelpSearchSigns_Generic(rr + 40, sign);
  FullSearchLoops(sign, absD, rr, threshold, code, params, budget, subframeOffset, &FourthGeneric, &ZeroF32_Generic);
  return EngineOk;
}
