// The untamed full search in four single-precision lanes: lane L sees the
// pairs (i, L) and (i, L + 4) of every first row i.
#include "codec-engine/g729/gain/gain_quantize.h"

#include "codec-engine/core/lanes.h"
#include "codec-engine/g729/gain/gain_tables.h"

using namespace engine::ENGINE_LEVEL;

extern "C" {

// Scores every pair of first-codebook rows cand[0] .. cand[0] + 3 with second-codebook rows
// cand[1] .. cand[1] + 7 by the quadratic error below, and writes the pair with the smallest.
// cand[1] must lie in 0 .. 8, the start rows the table holds.
void G729GainQuantizeCore_Sse2(const float * coeff, float gcode0, const int32_t * cand, int32_t * index)
{
  const float * t = G729GainSearchTable;
  const F32x4 c0 = F32x4{} + coeff[0], c1 = F32x4{} + coeff[1], c2 = F32x4{} + coeff[2];
  const F32x4 c3 = F32x4{} + coeff[3], c4 = F32x4{} + coeff[4], g0 = F32x4{} + gcode0;
  // The second codebook's slice for start cand[1]: lane L of the load at offset half is row
  // cand[1] + half + L.
  const float * secondPitch = t + G729GainSearchSecondPitch + 16 * cand[1];
  const float * secondCorrection = t + G729GainSearchSecondCorrection + 16 * cand[1];
  F32x4 best = Load<F32x4>(t + G729GainSearchLargest);
  F32x4 code = {};
  for (int32_t i = 0; i < 4; ++i) {
    const F32x4 firstPitch = Load<F32x4>(t + G729GainSearchFirstPitch + 4 * (cand[0] + i));
    const F32x4 firstCorrection = Load<F32x4>(t + G729GainSearchFirstCorrection + 4 * (cand[0] + i));
    for (int32_t half = 0; half < 8; half += 4) {
      const F32x4 gp = firstPitch + LoadUnaligned<F32x4>(secondPitch + half);
      const F32x4 gc = g0 * (firstCorrection + LoadUnaligned<F32x4>(secondCorrection + half));
      const F32x4 e = (((c1 * gp + (gp * gp) * c0) + (gc * gc) * c2) + c3 * gc) + (gp * gc) * c4;
      // Strict less-than means that on an equal error a lane keeps its earlier pair, which has the
      // smaller code.
      const I32x4 better = e < best;
      best = better ? e : best;
      // Lane L's code is 8 i + half + L, the pair's offset from cand. It stays 0 in a lane whose
      // errors never beat the largest float, as with NaN errors.
      code = better ? Load<F32x4>(t + G729GainSearchCodes + 8 * i + half) : code;
    }
  }
  // Merge lanes 0 with 2 and 1 with 3, then the two: the smaller error, on
  // equal errors the smaller code.
  auto merge = [](float & e, float & c, float otherE, float otherC) {
    if (otherE < e || (otherE == e && otherC < c)) {
      e = otherE;
      c = otherC;
    }
  };
  float e0 = best[0], k0 = code[0], e1 = best[1], k1 = code[1];
  merge(e0, k0, best[2], code[2]);
  merge(e1, k1, best[3], code[3]);
  merge(e0, k0, e1, k1);
  // Example: code 13 gives index[0] = cand[0] + 1 and index[1] = cand[1] + 5.
  const int32_t c = static_cast<int32_t>(k0);
  index[0] = cand[0] + c / 8;
  index[1] = cand[1] + c % 8;
}

int32_t G729GainQuantize_Sse2(const float * coeff, float gcode0, const int32_t * cand, int32_t * index, int32_t tame)
{
  // A failing check returns its status before any search runs.
  const int32_t status = G729GainCheck(&G729GainCodebooksFull, coeff, cand, index, tame);
  if (status != EngineOk)
    return status;
  // A non-zero tame takes the scalar search over the same full codebooks instead of the four-lane
  // core.
  if (tame)
    G729GainSearchScalar(&G729GainCodebooksFull, coeff, gcode0, cand, index, tame);
  else
    G729GainQuantizeCore_Sse2(coeff, gcode0, cand, index);
  return EngineOk;
}

} // extern "C"
