// Slots 1 to 5: single-precision sums, four lanes at a time; the
// normalisation by the processor's reciprocal-square-root estimate refined
// by one Newton step; the negation is 0 - h, so +0 stays +0.
#include "codec-engine/g729/high_rate_search/high_rate_search.h"

#include "codec-engine/core/lanes.h"
#include "codec-engine/primitives/arithmetic.h"
#include "codec-engine/primitives/memory.h"

#include <string.h>
#include <xmmintrin.h>

using namespace engine::ENGINE_LEVEL;

static float HighRateDot(const float * a, const float * b, int32_t n)
{
  F32x4 lanes = { 0.0f, 0.0f, 0.0f, 0.0f };
  const int32_t whole = n / 4;
  for (int32_t q = 0; q < whole; ++q)
    lanes += LoadUnaligned<F32x4>(a + 4 * q) * LoadUnaligned<F32x4>(b + 4 * q);
  float sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
  for (int32_t k = 4 * whole; k < n; ++k)
    sum += a[k] * b[k];
  return sum;
}

static float HighRateInverseRoot(float e)
{
  const float r = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(e)));
  return r * (3.0f - e * r * r) * 0.5f;
}

#define G729_ACC float
#include "codec-engine/g729/high_rate_search/high_rate_search_body.inc"

namespace {

// A row's eight pairs are tested against the best as the row starts; only a
// row where one beats it is walked in order, which keeps the running best
// and its first-wins ties exactly as a walk of every pair would. Without a
// pair that passes the first one stays.
int32_t HighRatePairs(float ps, float alp, const float * dn, int32_t a, int32_t b, const float * corrA,
                      const float * corrB, const float * block, float * energy)
{
  const F32x4 dnB[2] = { { dn[b], dn[5 + b], dn[10 + b], dn[15 + b] },
                         { dn[20 + b], dn[25 + b], dn[30 + b], dn[35 + b] } };
  const F32x4 corr[2] = { LoadUnaligned<F32x4>(corrB), LoadUnaligned<F32x4>(corrB + 4) };
  float lsq = -1.0f, lalp = 1.0f;
  int32_t chosen = 0;
  for (int32_t i = 0; i < 8; ++i) {
    const float psA = ps + dn[5 * i + a], alpA = alp + corrA[i];
    alignas(16) float sq[8], alp2[8];
    I32x4 pass = {};
    for (int32_t q = 0; q < 2; ++q) {
      const F32x4 ps2 = psA + dnB[q];
      const F32x4 square = ps2 * ps2;
      const F32x4 pairEnergy = (alpA + corr[q]) + LoadUnaligned<F32x4>(block + 8 * i + 4 * q);
      Store(sq + 4 * q, square);
      Store(alp2 + 4 * q, pairEnergy);
      pass |= lalp * square - lsq * pairEnergy > 0.0f;
    }
    if (_mm_movemask_ps((__m128)pass) == 0)
      continue;
    for (int32_t k = 0; k < 8; ++k)
      if (lalp * sq[k] - lsq * alp2[k] > 0) {
        lsq = sq[k];
        lalp = alp2[k];
        chosen = 8 * i + k;
      }
  }
  *energy = lalp;
  return chosen;
}

} // namespace

extern "C" {

// The 16 lags' chains side by side, four to a vector (lags 1, 6, 11, 16,
// then 21 ... 36, 4 ... 19 and 24 ... 39), each lane adding its products in
// its chain's order. Lane l of window m holds x[m + 5 l]; x is padded with
// zeros, so a lane past the end of its chain adds only zeros to sums that
// are never read.
void G729AcelpSearchHighRateCorrMatrix_Sse2(const float * x, float * diag, float * blocks)
{
  HighRateDiagonal(x, diag);
  alignas(16) float padded[80] = {};
  memcpy(padded, x, 40 * sizeof(float));
  F32x4 windows[64];
  for (int32_t m = 0; m < 64; ++m)
    windows[m] = F32x4{ padded[m], padded[m + 5], padded[m + 10], padded[m + 15] };
  const int32_t firstLags[4] = { 1, 21, 4, 24 };
  alignas(16) float chains[G729_HIGH_RATE_CHAIN_TABLE_SIZE];
  F32x4 sum[4] = {};
  for (int32_t n = 0; n < 39; ++n)
    for (int32_t g = 0; g < 4; ++g) {
      sum[g] += windows[n + firstLags[g]] * padded[n];
      Store(chains + 16 * n + 4 * g, sum[g]);
    }
  HighRateGatherBlocks(chains, blocks);
}

void G729AcelpSearchHighRateSigns_Sse2(float * blocks, const float * sign, const float * invSign)
{
  HighRateSigns(blocks, sign, invSign);
}

// The correlations of the pulse vector v with h delayed to each position of
// the tracks pair[0] and pair[1], signed, plus the positions' half energies.
// Two neighbouring positions of a track are correlated side by side, each
// as HighRateDot sums: its whole blocks of four in lanes, then its last
// products one by one.
void G729AcelpSearchHighRateStep_Sse2(const float * h, const float * v, const int16_t * pair, const float * sign,
                                      const float * half, float * corrA, float * corrB)
{
  for (int32_t r = 0; r < 2; ++r) {
    const int32_t track = pair[r];
    float * corr = r ? corrB : corrA;
    for (int32_t i = 0; i < 8; i += 2) {
      const int32_t x[2] = { 5 * i + track, 5 * i + 5 + track };
      const int32_t blocks[2] = { (40 - x[0]) / 4, (40 - x[1]) / 4 };
      F32x4 lanes[2] = {};
      int32_t q = 0;
      for (; q < blocks[1]; ++q) {
        const F32x4 taps = LoadUnaligned<F32x4>(h + 4 * q);
        lanes[0] += taps * LoadUnaligned<F32x4>(v + x[0] + 4 * q);
        lanes[1] += taps * LoadUnaligned<F32x4>(v + x[1] + 4 * q);
      }
      for (; q < blocks[0]; ++q)
        lanes[0] += LoadUnaligned<F32x4>(h + 4 * q) * LoadUnaligned<F32x4>(v + x[0] + 4 * q);
      for (int32_t d = 0; d < 2; ++d) {
        float sum = (lanes[d][0] + lanes[d][1]) + (lanes[d][2] + lanes[d][3]);
        for (int32_t k = 4 * blocks[d]; k < 40 - x[d]; ++k)
          sum += h[k] * v[x[d] + k];
        corr[i + d] = sign[x[d]] * sum + half[8 * track + i + d];
      }
    }
  }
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

// Each slot's searches and entry, calling the primitives of its level.
#define G729_HIGH_RATE_SEARCH_COPY(slot, zero, vector, step)                                                   \
  static const HighRateLevel slot##Level = { &ZeroF32_##zero, &AddInPlaceF32_##vector, &SubInPlaceF32_##vector, \
                                             &G729AcelpSearchHighRateStep_##step,                            \
                                             &G729AcelpSearchHighRateEnd_##slot, &HighRatePairs };           \
  void G729AcelpSearchHighRateFlag0_##slot(float * dn, const float * cn, const float * h, float * code,       \
                                           float * y, int32_t * indexes)                                     \
  {                                                                                                          \
    HighRateFlag0(dn, cn, h, code, y, indexes, &slot##Level);                                                \
  }                                                                                                          \
  void G729AcelpSearchHighRateFlag1_##slot(float * dn, const float * cn, const float * h, float * code,       \
                                           float * y, int32_t * indexes)                                     \
  {                                                                                                          \
    HighRateFlag1(dn, cn, h, code, y, indexes, &slot##Level);                                                \
  }                                                                                                          \
  int32_t G729AcelpSearchHighRate_##slot(int32_t flag, float * dn, const float * cn, const float * h,         \
                                         float * code, float * y, int32_t * indexes)                         \
  {                                                                                                          \
    return HighRateSearchChecked(flag, dn, cn, h, code, y, indexes, &G729AcelpSearchHighRateFlag0_##slot,   \
                                 &G729AcelpSearchHighRateFlag1_##slot);                                      \
  }
G729_HIGH_RATE_SEARCH_COPY(Sse2, Sse2, Sse2, Sse2)
G729_HIGH_RATE_SEARCH_COPY(Sse3, Sse3, Sse2, Sse3)
G729_HIGH_RATE_SEARCH_COPY(Ssse3, Ssse3, Ssse3, Ssse3)
G729_HIGH_RATE_SEARCH_COPY(Sse41, Sse41, Ssse3, Ssse3)
G729_HIGH_RATE_SEARCH_COPY(Avx, Avx, Ssse3, Ssse3)
#undef G729_HIGH_RATE_SEARCH_COPY

} // extern "C"
