// Slots 1 to 5: single-precision kernels. The fourth loop tests eight
// candidates of a track at a time and then takes, in order, the first that
// beats the running best; slots 4 and 5 score an aligned matrix by index.
#include "codec-engine/g729/full_search/full_search.h"

#include "codec-engine/core/lanes.h"
#include "codec-engine/primitives/memory.h"

#include "codec-engine/g729/full_search/full_search_body.inc"

using namespace engine::ENGINE_LEVEL;

namespace {

bool Aligned16(const void * p)
{
  return (reinterpret_cast<uintptr_t>(p) & 15) == 0;
}

const float * Row(const float * rr, int32_t block, int32_t index)
{
  return rr + 40 + 64 * block + 8 * index;
}

int32_t FourthByTrack(const float * absD, const float * rr, int32_t k0, int32_t k1, int32_t k2, float ps2,
                      float alp2, float * psk, float * alpk)
{
  int32_t code = -1;
  G729AcelpSearchInnerLoop_Sse2(absD + 24, rr + 24, Row(rr, 2, k0), Row(rr, 5, k1), Row(rr, 7, k2), ps2, alp2, psk,
                                alpk, &code);
  return code;
}

int32_t FourthByIndex(const float * absD, const float * rr, int32_t k0, int32_t k1, int32_t k2, float ps2,
                      float alp2, float * psk, float * alpk)
{
  alignas(16) float work[8];
  return G729AcelpSearchInnerLoopAligned_Sse41(absD + 24, rr + 24, Row(rr, 2, k0), Row(rr, 5, k1), Row(rr, 7, k2),
                                               ps2, alp2, psk, alpk, work);
}

int32_t Search(const float * dn, float * rr, float * code, int32_t * params, int32_t * budget, int32_t subframeOffset,
               FullSearchFourth fourth, int32_t (*zero)(float *, int32_t))
{
  if (!dn || !rr || !code || !params || !budget)
    return EngineNullPointer;
  alignas(16) float sign[40];
  alignas(16) float absD[40];
  float threshold;
  G729AcelpSearchArrange_Sse2(dn, sign, absD);
  G729AcelpSearchThreshold_Sse2(absD, &threshold);
  G729AcelpSearchSigns_Sse2(rr + 40, sign);
  FullSearchLoops(sign, absD, rr, threshold, code, params, budget, subframeOffset, fourth, zero);
  return EngineOk;
}

// One candidate: the three rows' terms, doubled, plus the diagonal and alp2.
float Energy(const float * diag, const float * row0, const float * row1, const float * row2, int32_t k, float alp2)
{
  return (((row1[k] + row0[k]) + row2[k]) * 2.0f + diag[k]) + alp2;
}

} // namespace

extern "C" {

void G729AcelpSearchArrange_Sse2(const float * d, float * sign, float * absD)
{
  FullSearchArrange(d, sign, absD);
}

void G729AcelpSearchThreshold_Sse2(const float * absD, float * threshold)
{
  F32x4 lanes = {};
  for (int32_t i = 0; i < 24; i += 4)
    lanes += LoadUnaligned<F32x4>(absD + i);
  const float sum = (lanes[0] + lanes[2]) + (lanes[1] + lanes[3]);
  const float maxima = (FullSearchTrackMax(absD) + FullSearchTrackMax(absD + 8)) + FullSearchTrackMax(absD + 16);
  *threshold = 0.075f * sum + 0.4f * maxima;
}

void G729AcelpSearchSigns_Sse2(float * cross, const float * sign)
{
  for (int32_t b = 0; b < 9; ++b) {
    const float * columns = sign + 8 * FullSearchBlocks[b][1];
    const F32x4 low = LoadUnaligned<F32x4>(columns), high = LoadUnaligned<F32x4>(columns + 4);
    for (int32_t i = 0; i < 8; ++i) {
      float * row = cross + 64 * b + 8 * i;
      const float s = sign[8 * FullSearchBlocks[b][0] + i];
      StoreUnaligned(row, LoadUnaligned<F32x4>(row) * (low * s));
      StoreUnaligned(row + 4, LoadUnaligned<F32x4>(row + 4) * (high * s));
    }
  }
}

void G729AcelpSearchInnerLoop_Sse2(const float * abs34, const float * diag34, const float * row0, const float * row1,
                                   const float * row2, float ps2, float alp2, float * psk, float * alpk, int32_t * code)
{
  float best = *psk, bestEnergy = *alpk;
  int32_t found = -1;
  for (int32_t t = 0; t < 2; ++t) {
    const int32_t at = 8 * t, block = 64 * t;
    alignas(16) float sq[8], alp[8];
    for (int32_t k = 0; k < 8; ++k) {
      const float ps3 = abs34[at + k] + ps2;
      sq[k] = ps3 * ps3;
      alp[k] = Energy(diag34 + at, row0 + block, row1 + block, row2 + block, k, alp2);
    }
    // Eight tests at once; a pass is then taken in index order.
    const I32x4 passLow = Load<F32x4>(alp) * best < Load<F32x4>(sq) * bestEnergy;
    const I32x4 passHigh = Load<F32x4>(alp + 4) * best < Load<F32x4>(sq + 4) * bestEnergy;
    if (_mm_movemask_ps((__m128)(passLow | passHigh)) == 0)
      continue;
    for (int32_t k = 0; k < 8; ++k)
      if (alp[k] * best < sq[k] * bestEnergy) {
        best = sq[k];
        bestEnergy = alp[k];
        found = 2 * k + t;
      }
  }
  *psk = best;
  *alpk = bestEnergy;
  *code = found;
}

// Scalar by index, track 3 before track 4 at each index, in single precision:
// ties fall as in the generic copy.
int32_t G729AcelpSearchInnerLoopAligned_Sse41(const float * abs34, const float * diag34, const float * row0,
                                              const float * row1, const float * row2, float ps2, float alp2,
                                              float * psk, float * alpk, float *)
{
  int32_t found = -1;
  for (int32_t k = 0; k < 8; ++k)
    for (int32_t t = 0; t < 2; ++t) {
      const int32_t at = 8 * t, block = 64 * t;
      const float ps3 = abs34[at + k] + ps2;
      const float sq = ps3 * ps3;
      const float alp = Energy(diag34 + at, row0 + block, row1 + block, row2 + block, k, alp2);
      if (alp * *psk < sq * *alpk) {
        *psk = sq;
        *alpk = alp;
        found = 2 * k + t;
      }
    }
  return found;
}

int32_t G729AcelpSearch_Sse2(const float * dn, float * rr, float * code, int32_t * params, int32_t * budget,
                             int32_t subframeOffset)
{
  return Search(dn, rr, code, params, budget, subframeOffset, &FourthByTrack, &ZeroF32_Sse2);
}

int32_t G729AcelpSearch_Sse41(const float * dn, float * rr, float * code, int32_t * params, int32_t * budget,
                              int32_t subframeOffset)
{
  return Search(dn, rr, code, params, budget, subframeOffset, rr && Aligned16(rr) ? &FourthByIndex : &FourthByTrack,
                &ZeroF32_Sse41);
}

} // extern "C"
