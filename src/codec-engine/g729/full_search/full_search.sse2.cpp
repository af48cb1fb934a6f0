// Slots 1 to 5: single-precision kernels. The third loop forms its eight
// triples at once and enters the fourth loop for those above the threshold
// in order; the fourth loop scores its 16 candidates at once and walks them
// only when one beats the best: tracks 3 then 4 in slots 1 to 3 and for an
// unaligned matrix, by index (track 3 before track 4 at each) for an aligned
// matrix in slots 4 and 5.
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

bool Any(I32x4 mask)
{
  return _mm_movemask_ps((__m128)mask) != 0;
}

const float * Row(const float * rr, int32_t block, int32_t index)
{
  return rr + 40 + 64 * block + 8 * index;
}

// Scores the 16 fourth-pulse candidates of one triple against the best;
// returns the winner's code or -1.
typedef int32_t (*Fourth)(const float * absD, const float * rr, int32_t k0, int32_t k1, int32_t k2, float ps2,
                          float alp2, float * psk, float * alpk);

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

// The 16 candidates of a fourth loop in four vectors: track 3 at 0..7 and
// track 4 at 8..15 of |d|, the diagonal and sq/alp; in the rows, track 4's
// columns lie 64 entries after track 3's.
constexpr int32_t candidateColumns[4] = { 0, 4, 64, 68 };

// The first two pulses' rows at the 16 candidates, row1 + row0: the first
// sum of every candidate's energy, shared by all triples of (k0, k1).
struct FirstRows
{
  F32x4 sum[4];
};

FirstRows SumFirstRows(const float * row0, const float * row1)
{
  FirstRows rows;
  for (int32_t q = 0; q < 4; ++q)
    rows.sum[q] = LoadUnaligned<F32x4>(row1 + candidateColumns[q]) + LoadUnaligned<F32x4>(row0 + candidateColumns[q]);
  return rows;
}

// The square of the candidates' correlation and their energy (the three
// rows' terms doubled, plus the diagonal and alp2) into sq and alp. True
// when one beats the best.
[[gnu::always_inline]] inline bool ScoreFourth(const float * abs34, const float * diag34, const FirstRows & first,
                                               const float * row2, float ps2, float alp2, float best,
                                               float bestEnergy, float * sq, float * alp)
{
  I32x4 pass = {};
#pragma GCC unroll 4
  for (int32_t q = 0; q < 4; ++q) {
    const F32x4 ps3 = LoadUnaligned<F32x4>(abs34 + 4 * q) + ps2;
    const F32x4 square = ps3 * ps3;
    const F32x4 rows = first.sum[q] + LoadUnaligned<F32x4>(row2 + candidateColumns[q]);
    const F32x4 energy = (rows * 2.0f + LoadUnaligned<F32x4>(diag34 + 4 * q)) + alp2;
    Store(sq + 4 * q, square);
    Store(alp + 4 * q, energy);
    pass |= energy * best < square * bestEnergy;
  }
  return Any(pass);
}

// The third loop: the eight triples of (k0, k1) at once, from their first
// two pulses' correlation ps1 and energy alp1; each lane adds as the
// triple's own sum would. Those above the threshold run the fourth loop in
// order until the count runs out, which ends the search: returns true then.
// A count of 0 or less still runs the first. A fourth loop whose candidates
// all fall short of the best changes nothing, so its kernel runs only when
// one beats it.
bool ThirdLoop(const float * absD, const float * rr, int32_t k0, int32_t k1, float ps1, float alp1, float threshold,
               Fourth fourth, float * best, int32_t * chosen, int32_t * count)
{
  alignas(16) float ps2[8];
  Store(ps2, ps1 + Load<F32x4>(absD + 16));
  Store(ps2 + 4, ps1 + Load<F32x4>(absD + 20));
  const int32_t above = _mm_movemask_ps((__m128)(Load<F32x4>(ps2) > threshold)) |
                        _mm_movemask_ps((__m128)(Load<F32x4>(ps2 + 4) > threshold)) << 4;
  if (above == 0)
    return false;
  alignas(16) float alp2[8];
  const FirstRows first = SumFirstRows(Row(rr, 2, k0), Row(rr, 5, k1));
  for (int32_t half = 0; half < 8; half += 4) {
    const F32x4 cross = LoadUnaligned<F32x4>(Row(rr, 1, k0) + half) + LoadUnaligned<F32x4>(Row(rr, 4, k1) + half);
    Store(alp2 + half, (alp1 + LoadUnaligned<F32x4>(rr + 16 + half)) + 2.0f * cross);
  }
  for (int32_t k2 = 0; k2 < 8; ++k2) {
    if (!(above >> k2 & 1))
      continue;
    alignas(16) float sq[16], alp[16];
    const bool beats =
      ScoreFourth(absD + 24, rr + 24, first, Row(rr, 7, k2), ps2[k2], alp2[k2], best[0], best[1], sq, alp);
    const int32_t c = beats ? fourth(absD, rr, k0, k1, k2, ps2[k2], alp2[k2], &best[0], &best[1]) : -1;
    if (c >= 0) {
      chosen[0] = k0;
      chosen[1] = k1;
      chosen[2] = k2;
      chosen[3] = c;
    }
    if (--*count <= 0)
      return true;
  }
  return false;
}

int32_t Search(const float * dn, float * rr, float * code, int32_t * params, int32_t * budget, int32_t subframeOffset,
               Fourth fourth, int32_t (*zero)(float *, int32_t))
{
  if (!dn || !rr || !code || !params || !budget)
    return EngineNullPointer;
  alignas(16) float sign[40];
  alignas(16) float absD[40];
  float threshold;
  G729AcelpSearchArrange_Sse2(dn, sign, absD);
  G729AcelpSearchThreshold_Sse2(absD, &threshold);
  G729AcelpSearchSigns_Sse2(rr + 40, sign);
  int32_t count = FullSearchAllowance(budget, subframeOffset);
  float best[2] = { 0.0f, 1000000.0f };
  int32_t chosen[4] = { 0, 0, 0, 0 };
  bool done = false;
  for (int32_t k0 = 0; k0 < 8 && !done; ++k0)
    for (int32_t k1 = 0; k1 < 8 && !done; ++k1) {
      const float ps1 = absD[k0] + absD[8 + k1];
      const float alp1 = rr[k0] + rr[8 + k1] + 2.0f * rr[40 + 8 * k0 + k1];
      done = ThirdLoop(absD, rr, k0, k1, ps1, alp1, threshold, fourth, best, chosen, &count);
    }
  *budget = count;
  FullSearchOutput(sign, chosen, code, params, zero);
  return EngineOk;
}

} // namespace

extern "C" {

// Branch-free: the sign from the comparison's mask, |d| as d times it.
void G729AcelpSearchArrange_Sse2(const float * d, float * sign, float * absD)
{
  const F32x4 plus = { 1.0f, 1.0f, 1.0f, 1.0f }, minus = -plus;
  for (int32_t t = 0; t < 5; ++t)
    for (int32_t k = 0; k < 8; k += 4) {
      const F32x4 v = { d[5 * k + t], d[5 * k + 5 + t], d[5 * k + 10 + t], d[5 * k + 15 + t] };
      const I32x4 positive = v >= 0.0f;
      const F32x4 s = (F32x4)((positive & (I32x4)plus) | (~positive & (I32x4)minus));
      Store(sign + 8 * t + k, s);
      Store(absD + 8 * t + k, v * s);
    }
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
  alignas(16) float sq[16], alp[16];
  *code = -1;
  if (!ScoreFourth(abs34, diag34, SumFirstRows(row0, row1), row2, ps2, alp2, *psk, *alpk, sq, alp))
    return;
  for (int32_t t = 0; t < 2; ++t)
    for (int32_t k = 0; k < 8; ++k)
      if (alp[8 * t + k] * *psk < sq[8 * t + k] * *alpk) {
        *psk = sq[8 * t + k];
        *alpk = alp[8 * t + k];
        *code = 2 * k + t;
      }
}

// By index, track 3 before track 4 at each index: ties fall as in the
// generic copy.
int32_t G729AcelpSearchInnerLoopAligned_Sse41(const float * abs34, const float * diag34, const float * row0,
                                              const float * row1, const float * row2, float ps2, float alp2,
                                              float * psk, float * alpk, float *)
{
  alignas(16) float sq[16], alp[16];
  if (!ScoreFourth(abs34, diag34, SumFirstRows(row0, row1), row2, ps2, alp2, *psk, *alpk, sq, alp))
    return -1;
  int32_t found = -1;
  for (int32_t k = 0; k < 8; ++k)
    for (int32_t t = 0; t < 2; ++t)
      if (alp[8 * t + k] * *psk < sq[8 * t + k] * *alpk) {
        *psk = sq[8 * t + k];
        *alpk = alp[8 * t + k];
        found = 2 * k + t;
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
