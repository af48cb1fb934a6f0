// Slots 1 to 5: the matrix in single-precision sums, the search as in slot 0
// with the pairs of a row scored two at a time.
#include "codec-engine/g729/low_rate_search/low_rate_search.h"

#include "codec-engine/core/lanes.h"
#include "codec-engine/primitives/memory.h"

#include "codec-engine/g729/low_rate_search/low_rate_search_body.inc"

using namespace engine::ENGINE_LEVEL;

namespace {

// The chains of lags 4g .. 4g + 3 run side by side, five groups at a time,
// each lane adding its products in its own chain's order. h is padded with
// zeros, so a lane past the end of its chain adds only zeros to sums that
// are never read.
void Chains(const float * h, float * chains)
{
  alignas(16) float padded[64] = {};
  memcpy(padded, h, 40 * sizeof(float));
  for (int32_t first = 0; first < 40; first += 20) {
    F32x4 sum[5] = {};
    for (int32_t k = 0; k + first < 40; ++k)
      for (int32_t g = 0; g < 5; ++g) {
        sum[g] += LoadUnaligned<F32x4>(padded + k + first + 4 * g) * padded[k];
        Store(chains + 40 * k + first + 4 * g, sum[g]);
      }
  }
}

// Each row's eight pairs are tested against the best as the row starts; only
// a row where one beats it is walked in order, which keeps the running best
// and its first-wins ties exactly as a walk of every pair would.
int32_t ScoreBlock(const float * absA, const float * absB, const float * energyA, const float * energyB,
                   const float * block, double * best)
{
  F64x2 columnAbs[4], columnEnergy[4];
  for (int32_t q = 0; q < 4; q += 2) {
    const F32x4 abs = LoadUnaligned<F32x4>(absB + 2 * q), energy = LoadUnaligned<F32x4>(energyB + 2 * q);
    columnAbs[q] = WidenLow(abs);
    columnAbs[q + 1] = WidenHigh(abs);
    columnEnergy[q] = WidenLow(energy);
    columnEnergy[q + 1] = WidenHigh(energy);
  }
  int32_t found = -1;
  for (int32_t i = 0; i < 8; ++i) {
    const double rowAbs = absA[i], rowEnergy = energyA[i];
    const F64x2 sqBest = { best[0], best[0] }, alpBest = { best[1], best[1] };
    alignas(16) double sq[8], alp[8];
    const F32x4 rowLow = LoadUnaligned<F32x4>(block + 8 * i), rowHigh = LoadUnaligned<F32x4>(block + 8 * i + 4);
    const F64x2 cross[4] = { WidenLow(rowLow), WidenHigh(rowLow), WidenLow(rowHigh), WidenHigh(rowHigh) };
    I64x2 pass = {};
    for (int32_t q = 0; q < 4; ++q) {
      const F64x2 ps = columnAbs[q] + rowAbs;
      const F64x2 s = ps * ps;
      const F64x2 a = (columnEnergy[q] + rowEnergy) + 2.0 * cross[q];
      Store(sq + 2 * q, s);
      Store(alp + 2 * q, a);
      pass |= sqBest * a < alpBest * s;
    }
    if (!(pass[0] | pass[1]))
      continue;
    for (int32_t j = 0; j < 8; ++j)
      if (best[0] * alp[j] < best[1] * sq[j]) {
        best[0] = sq[j];
        best[1] = alp[j];
        found = 8 * i + j;
      }
  }
  return found;
}

} // namespace

extern "C" {

void G729CorrMatrixLowRateCore_Sse2(const float * h, float * rr)
{
  alignas(16) float chains[G729_LOW_RATE_CHAIN_TABLE_SIZE];
  Chains(h, chains);
  LowRateGatherMatrix(chains, rr);
}

int32_t G729CorrMatrixLowRate_Sse2(const float * h, float * rr)
{
  if (!h || !rr)
    return EngineNullPointer;
  G729CorrMatrixLowRateCore_Sse2(h, rr);
  return EngineOk;
}

#define G729_LOW_RATE_SEARCH_COPY(slot)                                                                        \
  int32_t G729AcelpSearchLowRate_##slot(float * dn, float * rr, const float * h, float * code, float * y,    \
                                        int32_t * indexes)                                                   \
  {                                                                                                          \
    return LowRateSearchChecked(dn, rr, h, code, y, indexes, &ZeroF32_##slot, &ScoreBlock);                  \
  }
G729_LOW_RATE_SEARCH_COPY(Sse2)
G729_LOW_RATE_SEARCH_COPY(Sse3)
G729_LOW_RATE_SEARCH_COPY(Ssse3)
G729_LOW_RATE_SEARCH_COPY(Sse41)
G729_LOW_RATE_SEARCH_COPY(Avx)
#undef G729_LOW_RATE_SEARCH_COPY

} // extern "C"
