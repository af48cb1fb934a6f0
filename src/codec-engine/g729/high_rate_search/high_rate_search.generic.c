/*
 * Generic slot of the 11.8 kbit/s pulse search. The shared body, included with a double
 * accumulator, runs over the scalar primitives listed in GenericLevel. The correlation blocks are
 * read off sixteen running lag sums kept in double and rounded to float as each is stored, then
 * gathered and signed. Step and the pair scan do the per-pulse work, and the checked entry picks
 * Flag0 or Flag1 by flag.
 */
#include "codec-engine/g729/high_rate_search/high_rate_search.h"

#include "codec-engine/primitives/arithmetic.h"
#include "codec-engine/primitives/memory.h"

#include <math.h>

// Products and sum in double; the caller rounds the result.
static double HighRateDot(const float * a, const float * b, int32_t n)
{
  double sum = 0;
  for (int32_t k = 0; k < n; ++k)
    sum += (double)a[k] * b[k];
  return sum;
}

// A full square root, where the SIMD copies refine an estimate.
static double HighRateInverseRoot(double e)
{
  return 1.0 / sqrt(e);
}

#define G729_ACC double
#include "codec-engine/g729/high_rate_search/high_rate_search_body.inc"

// Each lag's running sum in double precision, rounded as it is stored.
void G729AcelpSearchHighRateCorrMatrix_Generic(const float * x, float * diag, float * blocks)
{
  HighRateDiagonal(x, diag);
  float chains[G729_HIGH_RATE_CHAIN_TABLE_SIZE];
  for (int32_t c = 0; c < 16; ++c) {
    // c 0 .. 7 are lags 1, 6 .. 36 and c 8 .. 15 are lags 4, 9 .. 39; for example, c = 9 is lag 9.
    const int32_t lag = c < 8 ? 5 * c + 1 : 5 * (c - 8) + 4;
    double sum = 0;
    // Lag L has 40 - L products, so lag 39 has only one. Entries past n = 39 - L stay unwritten,
    // but every entry the block sources name lies in range, since a pair's later position is at
    // least its lag.
    for (int32_t n = 0; n + lag <= 39; ++n) {
      sum += (double)x[n] * x[n + lag];
      // Each partial sum is stored because a pair of positions needs the sum only up to 39 minus
      // its later position.
      chains[16 * n + c] = (float)sum;
    }
  }
  HighRateGatherBlocks(chains, blocks);
}

void G729AcelpSearchHighRateSigns_Generic(float * blocks, const float * sign, const float * invSign)
{
  HighRateSigns(blocks, sign, invSign);
}

void G729AcelpSearchHighRateSetup_Generic(const float * h, const float * sign, const float * invSign, float * hCopy,
                                          float * hNeg, float * diag, float * blocks)
{
  // The matrix is built from hCopy, not h, after the copy and the negation fill the caller's
  // buffers.
  for (int32_t n = 0; n < 40; ++n) {
    hCopy[n] = h[n];
    hNeg[n] = -h[n];
  }
  G729AcelpSearchHighRateCorrMatrix_Generic(hCopy, diag, blocks);
  G729AcelpSearchHighRateSigns_Generic(blocks, sign, invSign);
}

// The correlations of the pulse vector v with h delayed to each position of
// the tracks pair[0] and pair[1], signed, plus the positions' half energies.
void G729AcelpSearchHighRateStep_Generic(const float * h, const float * v, const int16_t * pair, const float * sign,
                                         const float * half, float * corrA, float * corrB)
{
  // r = 0 fills corrA from track pair[0], and r = 1 fills corrB from pair[1].
  for (int32_t r = 0; r < 2; ++r) {
    const int32_t track = pair[r];
    float * corr = r ? corrB : corrA;
    for (int32_t i = 0; i < 8; ++i) {
      const int32_t x = 5 * i + track;
      // The dot covers the 40 - x samples of v from x. Example: track 2, i = 3 is position 17,
      // with 23 products, plus half[19].
      corr[i] = (float)(sign[x] * HighRateDot(h, v + x, 40 - x) + half[8 * track + i]);
    }
  }
}

// Without a pair that passes (only for h[0] = 0 or values that are not
// finite) the first one stays.
static int32_t HighRatePairs(float ps, float alp, const float * dn, int32_t a, int32_t b, const float * corrA,
                             const float * corrB, const float * block, float * energy)
{
  // The test sq * lalp > lsq * alp2 compares ratios without dividing. With the starting values it
  // reads sq + alp2 > 0, which any pair with positive energy passes.
  double lsq = -1.0, lalp = 1.0;
  int32_t chosen = 0;
  for (int32_t i = 0; i < 8; ++i) {
    const double psA = (double)ps + dn[5 * i + a], alpA = (double)alp + corrA[i];
    for (int32_t k = 0; k < 8; ++k) {
      const double ps2 = psA + dn[5 * k + b];
      const double sq = ps2 * ps2;
      const double alp2 = (alpA + corrB[k]) + block[8 * i + k];
      // Strict, so on an equal ratio the earlier pair stays.
      if (lalp * sq - lsq * alp2 > 0) {
        lsq = sq;
        lalp = alp2;
        // i indexes track a and k indexes track b.
        chosen = 8 * i + k;
      }
    }
  }
  *energy = (float)lalp;
  return chosen;
}

// The generic primitives the shared body calls, in HighRateLevel's field order.
static const HighRateLevel GenericLevel = { &ZeroF32_Generic,
                                            &AddInPlaceF32_Generic,
                                            &SubInPlaceF32_Generic,
                                            &G729AcelpSearchHighRateStep_Generic,
                                            &G729AcelpSearchHighRateEnd_Generic,
                                            &HighRatePairs };

void G729AcelpSearchHighRateFlag0_Generic(float * dn, const float * cn, const float * h, float * code, float * y,
                                          int32_t * indexes)
{
  HighRateFlag0(dn, cn, h, code, y, indexes, &GenericLevel);
}

void G729AcelpSearchHighRateFlag1_Generic(float * dn, const float * cn, const float * h, float * code, float * y,
                                          int32_t * indexes)
{
  HighRateFlag1(dn, cn, h, code, y, indexes, &GenericLevel);
}

// Runs the checks in HighRateSearchChecked, then the Flag0 or Flag1 search chosen by flag.
int32_t G729AcelpSearchHighRate_Generic(int32_t flag, float * dn, const float * cn, const float * h, float * code,
                                        float * y, int32_t * indexes)
{
  return HighRateSearchChecked(flag, dn, cn, h, code, y, indexes, &G729AcelpSearchHighRateFlag0_Generic,
                               &G729AcelpSearchHighRateFlag1_Generic);
}
