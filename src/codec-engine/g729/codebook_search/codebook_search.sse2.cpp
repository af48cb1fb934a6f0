// Slots 1 to 5: single-precision sums. The aligned-matrix kernels and the
// unaligned ones follow the same sequential order, so the alignment of the
// matrix never changes a choice.
#include "codec-engine/g729/codebook_search/codebook_search.h"

#include "codec-engine/core/lanes.h"

#include <string.h>

// The shared body is compiled here with float as its accumulator, so its sums in this file run in
// single precision.
#define G729_ACC float
#include "codec-engine/g729/codebook_search/codebook_search_body.inc"

using namespace engine::ENGINE_LEVEL;

namespace {

bool Aligned16(const void * p)
{
  return (reinterpret_cast<uintptr_t>(p) & 15) == 0;
}

bool AnyLane(I32x4 mask)
{
  // movemask collects the sign bit of each 32-bit lane. A comparison sets every bit of a passing
  // lane, so any non-zero result means at least one lane passed.
  return _mm_movemask_ps((__m128)mask) != 0;
}

// The 8 x 8 search with one outer row of eight candidates at a time in two
// vectors; a row with a lane that beats the running best is gone through in
// order with the same single-precision operations, so the first strictly
// better candidate wins as in the scalar form.
int32_t QuadVector(const float * absO, const float * colA, const float * colB, const float * diagO,
                   const float * cross, float e0, float h0, int32_t c, int32_t * outOuter, int32_t * outInner,
                   float * bestNum, float * bestDen)
{
  // These are the same inner-track terms as the scalar search, in single precision and the same
  // order. They are stored aligned for the two vector loads below.
  const float * innerA = colA + (c == 8 ? 192 : 128);
  const float * innerB = colB + (c == 8 ? 192 : 64);
  alignas(16) float inner[8];
  for (int32_t k = 0; k < 8; ++k)
    inner[k] = (0.5f * diagO[8 + k] + innerB[c * k]) + innerA[8 * k];
  // absO[8..15] are the magnitudes of the eight inner candidates, loaded once for all rows.
  const F32x4 absLow = LoadUnaligned<F32x4>(absO + 8), absHigh = LoadUnaligned<F32x4>(absO + 12);
  const F32x4 innerLow = Load<F32x4>(inner), innerHigh = Load<F32x4>(inner + 4);
  // The running best lives in locals and is written back once at the end. Each row's test sees the
  // updates made by earlier rows.
  float num = *bestNum, den = *bestDen;
  int32_t improved = 0;
  for (int32_t k1 = 0; k1 < 8; ++k1) {
    const float e1 = ((e0 + colA[8 * k1]) + colB[c * k1]) + 0.5f * diagO[k1];
    const float h1 = absO[k1] + h0;
    const float * row = cross + 8 * k1;
    const F32x4 h2Low = absLow + h1, h2High = absHigh + h1;
    const F32x4 e2Low = (LoadUnaligned<F32x4>(row) + e1) + innerLow;
    const F32x4 e2High = (LoadUnaligned<F32x4>(row + 4) + e1) + innerHigh;
    // Each lane applies the scalar loop's cross-multiplied test to one inner candidate, against
    // the best as it stood at the row's start. ORing the two halves' masks lets one check cover
    // all eight.
    const I32x4 pass = ((h2Low * h2Low) * den - e2Low * num > 0.0f) | ((h2High * h2High) * den - e2High * num > 0.0f);
    // A row with no passing lane is skipped, and the running best and outputs stay as they were.
    if (!AnyLane(pass))
      continue;
    // The row is gone through again in order with scalar operations, so the best moves as each
    // candidate is accepted and the first strictly better one is kept.
    for (int32_t k2 = 0; k2 < 8; ++k2) {
      const float h2 = absO[8 + k2] + h1;
      const float l = h2 * h2;
      const float e2 = (row[k2] + e1) + inner[k2];
      if (l * den - num * e2 > 0) {
        num = l;
        den = e2;
        *outOuter = k1;
        *outInner = k2;
        improved = 1;
      }
    }
  }
  *bestNum = num;
  *bestDen = den;
  return improved;
}

// Adapts the exported kernel, which reports improvement through a pointer, to the returning form
// that CodebookSearch takes.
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
  // Aligned work area for the SSE4.1 kernel, which accepts it but, as defined below, does not read
  // it.
  alignas(16) float work[34];
  return G729AcelpSearchFastTrackSearchAligned_Sse41(absO, colA, colB, diagO, cross, e0, h0, c, outOuter, outInner,
                                                     bestNum, bestDen, work);
}

int32_t SearchChecked(const float * dn, float * rr, float * code, int32_t * params, G729QuadKernel alignedQuad)
{
  if (!dn || !rr || !code || !params)
    return EngineNullPointer;
  // Only a 16-byte aligned rr gets the vector pair kernel and the caller's quad kernel. Any other
  // rr gets the generic pair kernel and QuadByPointer.
  const bool aligned = Aligned16(rr);
  CodebookSearch(dn, rr, code, params, &G729AcelpSearchFastPrepare_Sse2,
                 aligned ? &G729AcelpSearchFastTrackPairVec_Sse2 : &G729AcelpSearchFastTrackPair_Generic,
                 aligned ? alignedQuad : &QuadByPointer);
  return EngineOk;
}

} // namespace

extern "C" {

// The energies as one running sum; the cross chains four lags at a time
// (5r + 1 .. 5r + 4, one per lane) over a zero-padded copy of h, each lane's
// sum in the scalar order, stored as it completes an entry: into a work copy
// of the matrix whose one extra element takes the sums that complete none.
void G729CorrMatrixCore_Sse2(const float * h, float * rr)
{
  // Four spare slots. Index G729_CORR_MATRIX_SIZE receives every lane sum that completes no stored
  // entry, so the stores need no branch; only the first 616 values are copied out.
  alignas(16) float matrix[G729_CORR_MATRIX_SIZE + 4];
  // Energies as in the scalar form, summed in float.
  float s = 0.0f;
  for (int32_t n = 0; n < 40; ++n) {
    s += h[n] * h[n];
    const int32_t p = 39 - n;
    matrix[8 * (p % 5) + p / 5] = s;
  }
  // Zeros past h[39] let a four-lane load reach index k + d + 3, at most 42, and add nothing for
  // lanes whose lag runs past the response.
  alignas(16) float padded[84] = {};
  for (int32_t n = 0; n < 40; ++n)
    padded[n] = h[n];
  // r = 0..7 covers every lag 1..39 that is not a multiple of 5. Lane 0's lag is d = 5r + 1 and
  // lane j's is d + j, so lane 3 at r = 7 reaches lag 39.
  for (int32_t r = 0; r < 8; ++r) {
    const int32_t d = 5 * r + 1;
    const int16_t * entry = G729CorrMatrixLaneEntries + 160 * r;
    F32x4 sum = {};
    // The loop runs while lane 0's pair exists. On the last steps the longer-lag lanes add zeros,
    // and their table entries point at the spare slot.
    for (int32_t k = 0; k + d < 40; ++k, entry += 4) {
      // After k + 1 products, lane j holds the lag-(d + j) correlation of the pair (39 - d - j -
      // k, 39 - k). For r = 0, k = 0, lane 3 is h[0]h[4] for (35, 39) on tracks 0 and 4, entry 40
      // + 64·3 + 8·7 + 7 = 295. Lane 0's pair (38, 39) on tracks 3 and 4 goes to the spare slot
      // instead.
      sum += LoadUnaligned<F32x4>(padded + k + d) * padded[k];
      matrix[entry[0]] = sum[0];
      matrix[entry[1]] = sum[1];
      matrix[entry[2]] = sum[2];
      matrix[entry[3]] = sum[3];
    }
  }
  // rr is written once, after every chain is complete.
  memcpy(rr, matrix, G729_CORR_MATRIX_SIZE * sizeof(float));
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

// Eight columns of a row at a time in two vectors.
void G729AcelpSearchFastPrepare_Sse2(float * cross, const float * sign, const float * invSign)
{
  // The plus and minus sign vectors of block b's column track are loaded once per block. Each row
  // then picks one pair by its own sign, as the scalar folding does.
  for (int32_t b = 0; b < 9; ++b) {
    const int32_t a = CodebookBlockTracks[b][0], c = CodebookBlockTracks[b][1];
    const F32x4 plusLow = LoadUnaligned<F32x4>(sign + 8 * c), plusHigh = LoadUnaligned<F32x4>(sign + 8 * c + 4);
    const F32x4 minusLow = LoadUnaligned<F32x4>(invSign + 8 * c), minusHigh = LoadUnaligned<F32x4>(invSign + 8 * c + 4);
    for (int32_t i = 0; i < 8; ++i) {
      float * row = cross + 64 * b + 8 * i;
      const bool negative = sign[8 * a + i] < 0.0f;
      StoreUnaligned(row, LoadUnaligned<F32x4>(row) * (negative ? minusLow : plusLow));
      StoreUnaligned(row + 4, LoadUnaligned<F32x4>(row + 4) * (negative ? minusHigh : plusHigh));
    }
  }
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
  *improved = QuadVector(absO, colA, colB, diagO, cross, e0, h0, c, outOuter, outInner, bestNum, bestDen);
}

// The work area holds the inner track's terms; the kernel needs no more.
int32_t G729AcelpSearchFastTrackSearchAligned_Sse41(const float * absO, const float * colA, const float * colB,
                                                    const float * diagO, const float * cross, float e0, float h0,
                                                    int32_t c, int32_t * outOuter, int32_t * outInner,
                                                    float * bestNum, float * bestDen, float *)
{
  // Runs the same search as the SSE2 kernel; the work area is not used.
  return QuadVector(absO, colA, colB, diagO, cross, e0, h0, c, outOuter, outInner, bestNum, bestDen);
}

int32_t G729AcelpSearchFast_Sse2(const float * dn, float * rr, float * code, int32_t * params)
{
  // The SSE2 and SSE4.1 entry points differ only in the quad kernel used when rr is aligned.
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
  // Four samples at a time, each vector of x[i - lag .. i - lag + 3] loaded before x[i .. i + 3]
  // is stored. The rest runs one by one: n = 6 is one vector step and two scalar ones.
  for (; n - i >= 4; i += 4) {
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
  // The gain reaches the core by address.
  G729PitchSharpenCore_Sse2(&gain, lag, x, n);
  return EngineOk;
}

void G729UpdateTargetCore_Sse2(float gain, const float * y, const float * x, float * out, int32_t n)
{
  // Negated once, so each step is x + y·(-gain).
  const float g = -gain;
  int32_t i = 0;
  for (; n - i >= 4; i += 4)
    StoreUnaligned(out + i, LoadUnaligned<F32x4>(x + i) + LoadUnaligned<F32x4>(y + i) * g);
  for (; i < n; ++i)
    out[i] = x[i] + y[i] * g;
}

int32_t G729UpdateTarget_Sse2(float gain, const float * y, const float * x, float * out)
{
  if (!y || !x || !out)
    return EngineNullPointer;
  // With n = 40, the core makes ten vector steps and no scalar tail.
  G729UpdateTargetCore_Sse2(gain, y, x, out, 40);
  return EngineOk;
}

} // extern "C"
