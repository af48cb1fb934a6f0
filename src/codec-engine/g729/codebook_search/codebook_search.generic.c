/*
 * Portable forms of the fixed-codebook search steps. Sums use a double accumulator for the shared
 * body included next. The matrix builder fills rr with the energies and the stored cross entries.
 * The search entry point hands CodebookSearch this file's sign-folding, track-pair and quad
 * kernels, and these then work on that same rr. The checked wrappers reject null pointers or bad
 * lengths before calling the unchecked cores, which do no checks.
 */
#include "codec-engine/g729/codebook_search/codebook_search.h"

// The body included next is compiled with this accumulator, so every sum it makes in this file
// runs in double; the SSE2 file includes the same body with float.
#define G729_ACC double
#include "codec-engine/g729/codebook_search/codebook_search_body.inc"

// Entry [i][j] of block (A, B) times sign(A, i) * sign(B, j), exactly.
static void CodebookFoldSigns(float * cross, const float * sign, const float * invSign)
{
  // Each of the nine blocks pairs a row track a with a column track c. For each row, the whole
  // column sign vector is taken from invSign when the row's own sign is negative. This gives one
  // multiply per entry instead of a product of two signs.
  for (int32_t b = 0; b < 9; ++b) {
    const int32_t a = CodebookBlockTracks[b][0], c = CodebookBlockTracks[b][1];
    for (int32_t i = 0; i < 8; ++i) {
      const float * m = (sign[8 * a + i] < 0.0f ? invSign : sign) + 8 * c;
      float * row = cross + 64 * b + 8 * i;
      for (int32_t j = 0; j < 8; ++j)
        row[j] *= m[j];
    }
  }
}

// Energies by one running sum from h[0] on, stored from position 39 down;
// every cross entry as a running sum along its lag from the subframe's end.
static void CodebookCorrMatrix(const float * h, float * rr)
{
  // After step n, s holds h[0]^2 + ... + h[n]^2, the energy of position p = 39 - n, stored at 8(p
  // % 5) + p / 5. For example, n = 0 puts h[0]^2 at p = 39, index 39, and n = 39 puts the full
  // energy at p = 0, index 0.
  G729_ACC s = 0;
  for (int32_t n = 0; n < 40; ++n) {
    s += (G729_ACC)h[n] * h[n];
    const int32_t p = 39 - n;
    rr[8 * (p % 5) + p / 5] = (float)s;
  }
  for (int32_t d = 1; d < 40; ++d) {
    // A lag that is a multiple of 5 keeps both positions on one track, which has no stored entry,
    // so the whole chain is skipped.
    if (d % 5 == 0)
      continue;
    G729_ACC c = 0;
    // entry starts at the pair (39 - d, 39) and moves back by 41 each step, one position on each
    // side. After k + 1 products, c is the correlation of the pair (39 - d - k, 39 - k). Pairs
    // whose entry is -1 (for example tracks 3 and 4 at d = 1, k = 0) are summed but not stored.
    const int16_t * entry = G729CorrMatrixEntries + 40 * (39 - d) + 39;
    for (int32_t k = 0; k + d < 40; ++k, entry -= 41) {
      c += (G729_ACC)h[k] * h[k + d];
      if (*entry >= 0)
        rr[*entry] = (float)c;
    }
  }
}

// The best outer and inner positions with the fixed pair (e0, h0) against the
// running best; 1 when the best improved.
static int32_t CodebookQuad(const float * absO, const float * colA, const float * colB, const float * diagO,
                            const float * cross, float e0, float h0, int32_t c, int32_t * outOuter, int32_t * outInner,
                            float * bestNum, float * bestDen)
{
  // The inner track's terms do not depend on the outer pulse, so they are summed once per call. c
  // is both colB's stride and the switch between the two sets of inner-column offsets.
  const float * innerA = colA + (c == 8 ? 192 : 128);
  const float * innerB = colB + (c == 8 ? 192 : 64);
  float inner[8];
  for (int32_t k = 0; k < 8; ++k)
    inner[k] = (float)(((G729_ACC)0.5 * diagO[8 + k] + innerB[c * k]) + innerA[8 * k]);
  int32_t improved = 0;
  for (int32_t k1 = 0; k1 < 8; ++k1) {
    const G729_ACC e1 = (((G729_ACC)e0 + colA[8 * k1]) + colB[c * k1]) + (G729_ACC)0.5 * diagO[k1];
    const G729_ACC h1 = (G729_ACC)absO[k1] + h0;
    for (int32_t k2 = 0; k2 < 8; ++k2) {
      const G729_ACC h2 = absO[8 + k2] + h1;
      const G729_ACC l = h2 * h2;
      const G729_ACC e2 = ((G729_ACC)cross[8 * k1 + k2] + e1) + inner[k2];
      // Compares l / e2 with bestNum / bestDen by cross-multiplying. This agrees with the ratio
      // test while both energies are positive. The strict > keeps the first of equal candidates.
      if (l * *bestDen - *bestNum * e2 > 0) {
        *bestNum = (float)l;
        *bestDen = (float)e2;
        *outOuter = k1;
        *outInner = k2;
        improved = 1;
      }
    }
  }
  return improved;
}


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

// All three kernels passed here are this file's own, so the whole search runs with
// double-precision sums.
int32_t G729AcelpSearchFast_Generic(const float * dn, float * rr, float * code, int32_t * params)
{
  if (!dn || !rr || !code || !params)
    return EngineNullPointer;
  CodebookSearch(dn, rr, code, params, &G729AcelpSearchFastSigns_Generic, &G729AcelpSearchFastTrackPair_Generic, &G729AcelpSearchFastCore_Generic);
  return EngineOk;
}

int32_t G729PitchSharpen_Generic(float gain, int32_t lag, float * x, int32_t n)
{
  if (!x)
    return EngineNullPointer;
  if (n <= 0)
    return EngineBadLength;
  // The loop runs forward in place and reads x[i - lag], so lag samples before x must be readable.
  // When lag < n, later samples use values already sharpened in this call.
  for (int32_t i = 0; i < n; ++i)
    x[i] = (float)((double)x[i - lag] * gain + x[i]);
  return EngineOk;
}

int32_t G729UpdateTarget_Generic(float gain, const float * y, const float * x, float * out)
{
  if (!y || !x || !out)
    return EngineNullPointer;
  // Each x[i] is read before out[i] is written, which is what lets out be x.
  for (int32_t i = 0; i < 40; ++i)
    out[i] = (float)((double)x[i] - (double)y[i] * gain);
  return EngineOk;
}
