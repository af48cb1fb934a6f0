// Slots 1 to 5: single-precision sums. The aligned-matrix kernels and the
// unaligned ones follow the same sequential order, so the alignment of the
// matrix never changes a choice.
#include "codec-engine/g729/codebook_search/codebook_search.h"

#include "codec-engine/core/lanes.h"

#define G729_ACC float
#include "codec-engine/g729/codebook_search/codebook_search_body.inc"

using namespace engine::ENGINE_LEVEL;

namespace {

bool Aligned16(const void * p)
{
  return (reinterpret_cast<uintptr_t>(p) & 15) == 0;
}

int32_t QuadByPointer(const float * absO, const float * colA, const float * colB, const float * diagO,
                      const float * cross, float e0, float h0, int32_t c, int32_t * outOuter, int32_t * outInner,
                      float * bestNum, float * bestDen)
{
  int32_t improved = 0;
  G729AcelpSearchFastTrackSearch_Sse2(absO, colA, colB, diagO, cross, e0, h0, c, outOuter, outInner, bestNum, bestDen,
                                      &improved);
  return improved;
}

int32_t QuadAligned(const float * absO, const float * colA, const float * colB, const float * diagO,
                    const float * cross, float e0, float h0, int32_t c, int32_t * outOuter, int32_t * outInner,
                    float * bestNum, float * bestDen)
{
  alignas(16) float work[34];
  return G729AcelpSearchFastTrackSearchAligned_Sse41(absO, colA, colB, diagO, cross, e0, h0, c, outOuter, outInner,
                                                     bestNum, bestDen, work);
}

int32_t SearchChecked(const float * dn, float * rr, float * code, int32_t * params, G729QuadKernel alignedQuad)
{
  if (!dn || !rr || !code || !params)
    return EngineNullPointer;
  const bool aligned = Aligned16(rr);
  CodebookSearch(dn, rr, code, params,
                 aligned ? &G729AcelpSearchFastTrackPairVec_Sse2 : &G729AcelpSearchFastTrackPair_Generic,
                 aligned ? alignedQuad : &QuadByPointer);
  return EngineOk;
}

} // namespace

extern "C" {

void G729CorrMatrixCore_Sse2(const float * h, float * rr)
{
  CodebookCorrMatrix(h, rr);
}

int32_t G729CorrMatrix_Sse2(const float * h, float * rr)
{
  if (!h || !rr)
    return EngineNullPointer;
  G729CorrMatrixCore_Sse2(h, rr);
  return EngineOk;
}

void G729AcelpSearchFastArrange_Sse2(const float * dn, float * sign, float * invSign, float * absD)
{
  CodebookArrange(dn, sign, invSign, absD);
}

void G729AcelpSearchFastPrepare_Sse2(float * cross, const float * sign, const float * invSign)
{
  CodebookFoldSigns(cross, sign, invSign);
}

void G729AcelpSearchFastMax_Sse2(const float * absTracks, int32_t * maxima)
{
  CodebookMaxima(absTracks, maxima);
}

void G729AcelpSearchFastTrackPairVec_Sse2(const float * absD, const float * rowV, const float * rowW,
                                          const float * diagT, float cVV, float cWW, int32_t track, int32_t sel,
                                          int32_t v, int32_t w, int32_t * outCand, int32_t * outIndex,
                                          float * outCorr, float * outEnergy)
{
  CodebookPair(absD, rowV, rowW, diagT, cVV, cWW, track, sel, v, w, outCand, outIndex, outCorr, outEnergy);
}

void G729AcelpSearchFastTrackSearch_Sse2(const float * absO, const float * colA, const float * colB,
                                         const float * diagO, const float * cross, float e0, float h0, int32_t c,
                                         int32_t * outOuter, int32_t * outInner, float * bestNum, float * bestDen,
                                         int32_t * improved)
{
  *improved = CodebookQuad(absO, colA, colB, diagO, cross, e0, h0, c, outOuter, outInner, bestNum, bestDen);
}

// The work area holds the inner track's terms; the kernel needs no more.
int32_t G729AcelpSearchFastTrackSearchAligned_Sse41(const float * absO, const float * colA, const float * colB,
                                                    const float * diagO, const float * cross, float e0, float h0,
                                                    int32_t c, int32_t * outOuter, int32_t * outInner,
                                                    float * bestNum, float * bestDen, float *)
{
  return CodebookQuad(absO, colA, colB, diagO, cross, e0, h0, c, outOuter, outInner, bestNum, bestDen);
}

int32_t G729AcelpSearchFast_Sse2(const float * dn, float * rr, float * code, int32_t * params)
{
  return SearchChecked(dn, rr, code, params, &QuadByPointer);
}

int32_t G729AcelpSearchFast_Sse41(const float * dn, float * rr, float * code, int32_t * params)
{
  return SearchChecked(dn, rr, code, params, &QuadAligned);
}

void G729PitchSharpenCore_Sse2(const float * gain, int32_t lag, float * x, int32_t n)
{
  const float g = *gain;
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const F32x4 source = LoadUnaligned<F32x4>(x + i - lag);
    StoreUnaligned(x + i, LoadUnaligned<F32x4>(x + i) + source * g);
  }
  for (; i < n; ++i)
    x[i] = x[i] + g * x[i - lag];
}

int32_t G729PitchSharpen_Sse2(float gain, int32_t lag, float * x, int32_t n)
{
  if (!x)
    return EngineNullPointer;
  if (n <= 0)
    return EngineBadLength;
  G729PitchSharpenCore_Sse2(&gain, lag, x, n);
  return EngineOk;
}

void G729UpdateTargetCore_Sse2(float gain, const float * y, const float * x, float * out, int32_t n)
{
  const float g = -gain;
  int32_t i = 0;
  for (; i + 4 <= n; i += 4)
    StoreUnaligned(out + i, LoadUnaligned<F32x4>(x + i) + LoadUnaligned<F32x4>(y + i) * g);
  for (; i < n; ++i)
    out[i] = x[i] + y[i] * g;
}

int32_t G729UpdateTarget_Sse2(float gain, const float * y, const float * x, float * out)
{
  if (!y || !x || !out)
    return EngineNullPointer;
  G729UpdateTargetCore_Sse2(gain, y, x, out, 40);
  return EngineOk;
}

} // extern "C"
