#include "codec-engine/g729/codebook_search/codebook_search.h"

#define G729_ACC double
#include "codec-engine/g729/codebook_search/codebook_search_body.inc"

void G729CorrMatrixCore_Generic(const float * h, float * rr)
{
  CodebookCorrMatrix(h, rr);
}

int32_t G729CorrMatrix_Generic(const float * h, float * rr)
{
  if (!h || !rr)
    return EngineNullPointer;
  G729CorrMatrixCore_Generic(h, rr);
  return EngineOk;
}

void G729AcelpSearchFastSigns_Generic(float * cross, const float * sign, const float * invSign)
{
  CodebookFoldSigns(cross, sign, invSign);
}

void G729AcelpSearchFastTrackPair_Generic(const float * absD, const float * rowV, const float * rowW,
                                          const float * diagT, float cVV, float cWW, int32_t track, int32_t sel,
                                          int32_t v, int32_t w, int32_t * outCand, int32_t * outIndex,
                                          float * outCorr, float * outEnergy)
{
  CodebookPair(absD, rowV, rowW, diagT, cVV, cWW, track, sel, v, w, outCand, outIndex, outCorr, outEnergy);
}

int32_t G729AcelpSearchFastCore_Generic(const float * absO, const float * colA, const float * colB,
                                        const float * diagO, const float * cross, float e0, float h0, int32_t c,
                                        int32_t * outOuter, int32_t * outInner, float * bestNum, float * bestDen)
{
  return CodebookQuad(absO, colA, colB, diagO, cross, e0, h0, c, outOuter, outInner, bestNum, bestDen);
}

int32_t G729AcelpSearchFast_Generic(const float * dn, float * rr, float * code, int32_t * params)
{
  if (!dn || !rr || !code || !params)
    return EngineNullPointer;
  CodebookSearch(dn, rr, code, params, &G729AcelpSearchFastTrackPair_Generic, &G729AcelpSearchFastCore_Generic);
  return EngineOk;
}

int32_t G729PitchSharpen_Generic(float gain, int32_t lag, float * x, int32_t n)
{
  if (!x)
    return EngineNullPointer;
  if (n <= 0)
    return EngineBadLength;
  for (int32_t i = 0; i < n; ++i)
    x[i] = (float)((double)x[i - lag] * gain + x[i]);
  return EngineOk;
}

int32_t G729UpdateTarget_Generic(float gain, const float * y, const float * x, float * out)
{
  if (!y || !x || !out)
    return EngineNullPointer;
  for (int32_t i = 0; i < 40; ++i)
    out[i] = (float)((double)x[i] - (double)y[i] * gain);
  return EngineOk;
}
