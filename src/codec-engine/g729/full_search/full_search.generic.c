/*
 * Generic kernels of the full search. Signs and magnitudes are split by track, then signs are
 * folded into rr's cross blocks. Nested loops over three pulses hand each triple above the
 * threshold to a 16-candidate fourth loop until the budget runs out.
 */
#include "codec-engine/g729/full_search/full_search.h"

#include "codec-engine/primitives/memory.h"

#include "codec-engine/g729/full_search/full_search_body.inc"

// The 16 candidates by index, track 3 before track 4; energies and squares
// in double precision, the best kept in single precision.
static int32_t FourthGeneric(const float * absD, const float * rr, int32_t k0, int32_t k1, int32_t k2, float ps2,
                             float alp2, float * psk, float * alpk)
{
  // -1 reports that no candidate beat the best so far.
  int32_t code = -1;
  for (int32_t k = 0; k < 8; ++k) {
    for (int32_t t = 0; t < 2; ++t) {
      const int32_t block = 64 * t;
      const double ps3 = (double)absD[24 + 8 * t + k] + ps2;
      const double sq = ps3 * ps3;
      // Blocks 2, 5 and 7 cross the fourth pulse with pulses 0, 1 and 2; the extra 64 moves to
      // track 4.
      const double rows = ((double)rr[40 + 5 * 64 + block + 8 * k1 + k] + rr[40 + 2 * 64 + block + 8 * k0 + k]) +
                          rr[40 + 7 * 64 + block + 8 * k2 + k];
      const double alp3 = ((double)rr[24 + 8 * t + k] + alp2) + 2.0 * rows;
      // Compares sq/alp3 with psk/alpk by cross-multiplying; a strict test keeps the earlier
      // candidate on ties.
      if ((double)*psk * alp3 - (double)*alpk * sq < 0.0) {
        *psk = (float)sq;
        *alpk = (float)alp3;
        // k = 3 on track 4 gives code 7.
        code = 2 * k + t;
      }
    }
  }
  return code;
}

static void Arrange(const float * d, float * sign, float * absD)
{
  for (int32_t t = 0; t < 5; ++t)
    for (int32_t k = 0; k < 8; ++k) {
      // d is interleaved: position 5k + t lies on track t. Zero counts as positive.
      const float v = d[5 * k + t];
      const int32_t positive = v >= 0.0f;
      sign[8 * t + k] = positive ? 1.0f : -1.0f;
      absD[8 * t + k] = positive ? v : v * -1.0f;
    }
}

// The nested loops over the first three pulses; best[3] is the fourth
// pulse's code. Returns the count of fourth loops left.
static int32_t Loops(const float * absD, const float * rr, float threshold, int32_t count, int32_t * best)
{
  // With alpk at 1000000 and psk at 0, the first candidate with a nonzero correlation wins.
  float psk = 0.0f, alpk = 1000000.0f;
  for (int32_t k0 = 0; k0 < 8; ++k0) {
    const float ps0 = absD[k0];
    const float alp0 = rr[k0];
    for (int32_t k1 = 0; k1 < 8; ++k1) {
      const float ps1 = ps0 + absD[8 + k1];
      const float alp1 = alp0 + rr[8 + k1] + 2.0f * rr[40 + 8 * k0 + k1];
      for (int32_t k2 = 0; k2 < 8; ++k2) {
        const float ps2 = ps1 + absD[16 + k2];
        const float alp2 = alp1 + rr[16 + k2] + 2.0f * (rr[40 + 64 + 8 * k0 + k2] + rr[40 + 256 + 8 * k1 + k2]);
        // Also skips NaN sums, because the test is negated.
        if (!(ps2 > threshold))
          continue;
        const int32_t c = FourthGeneric(absD, rr, k0, k1, k2, ps2, alp2, &psk, &alpk);
        if (c >= 0) {
          best[0] = k0;
          best[1] = k1;
          best[2] = k2;
          best[3] = c;
        }
        // Each triple passing the threshold uses one unit of budget, whether or not it wins; a
        // starting count of 0 or less still runs one.
        if (--count <= 0)
          return count;
      }
    }
  }
  return count;
}

// Block b pairs track FullSearchBlocks[b][0] (rows) with track FullSearchBlocks[b][1] (columns).
// Scaling by both signs lets the loops add magnitudes.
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
  Arrange(dn, sign, absD);
  double sum = 0.0;
  for (int32_t i = 0; i < 24; ++i)
    sum += absD[i];
  const double maxima = (double)FullSearchTrackMax(absD) + FullSearchTrackMax(absD + 8) + FullSearchTrackMax(absD + 16);
  // The sum over 24 values divided by 8 is the sum of three track means. Sum 24 and maxima 6 give
  // 3 + 0.4 × 3 = 4.2.
  const double average = sum * 0.125;
  const float threshold = (float)(average + (maxima - average) * 0.4);
  // The first 40 values are the diagonal, which needs no sign.
  G729AcelpSearchSigns_Generic(rr + 40, sign);
  int32_t best[4] = { 0, 0, 0, 0 };
  *budget = Loops(absD, rr, threshold, FullSearchAllowance(budget, subframeOffset), best);
  FullSearchOutput(sign, best, code, params, &ZeroF32_Generic);
  return EngineOk;
}
