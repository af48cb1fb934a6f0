// The G.723.1 encoder's analysis primitives, written once: DC removal, the
// LPC analysis, the LSP conversion and quantiser search, the open-loop pitch
// and the weighting filters. Every processor copy (analysis.generic.c,
// analysis.sse2.cpp, analysis.sse41.cpp) is one of these bodies built at the
// copy's level, so all copies give the generic results, also where values
// overflow. Argument checks come first; nothing is written when they fail.
#pragma once

#include "codec-engine/core/status.h"
#include "codec-engine/g723/analysis_types.h"
#include "codec-engine/g723/coder_tables.h"
#include "codec-engine/g723/fixed_point.h"
#include "codec-engine/g723/lsp_tables.h"
#include "codec-engine/g723/speech_bodies.h"

#include <stdint.h>

// ---------------------------------------------------------------------------
// Input conditioning and LPC analysis.

// The high-pass filter over the 240 samples of a frame, the state carried.
static inline void G723RemoveDcStep(const int16_t * src, int16_t * dst, G723RemoveDcState * state)
{
  // The state holds the previous input sample and the previous 32-bit output. They are loaded into
  // locals and stored back after the frame, so consecutive frames continue one recurrence.
  int32_t x1 = state->prevInput;
  int32_t y1 = state->prevOutput;
  for (int32_t n = 0; n < G723FrameLength; ++n) {
    // This always fits in 32 bits: the largest difference, 65535, times 32768 is 2147450880.
    const int32_t d = (src[n] - x1) * 32768;
    // The previous output is multiplied by 32512/32768 in split form: the high half by 65024
    // (twice 32512), the low 16 bits by 32512 and shifted 15.
    const int64_t f = (int64_t)(y1 >> 16) * 65024 + (((int64_t)(y1 & 0xFFFF) * 32512) >> 15);
    const int32_t y = FxWrapAdd(d, FxSat32(f));
    x1 = src[n];
    // Adding 32768 and taking the high half rounds the output; for example, y = 98304 gives 131072
    // >> 16 = 2.
    dst[n] = (int16_t)(FxWrapAdd(y, 32768) >> 16);
    y1 = y;
  }
  state->prevInput = x1;
  state->prevOutput = y1;
}

static inline int32_t G723RemoveDcBody(const int16_t * src, int16_t * dst, G723RemoveDcState * state)
{
  if (!src || !dst || !state)
    return EngineNullPointer;
  G723RemoveDcStep(src, dst, state);
  return EngineOk;
}

static inline int32_t MulShiftRoundInPlaceI16Body(const int16_t * w, int16_t * x, int32_t len, int32_t shift)
{
  if (!w || !x)
    return EngineNullPointer;
  if (len <= 0)
    return EngineBadLength;
  // The same array x is passed as both source and destination, so the rounded products replace the
  // inputs.
  if (shift < 0)
    return EngineBadScale;
  return MulShiftRoundI16Body(w, x, x, len, shift);
}

// x times 2^n modulo 2^32.
static inline int32_t FxWrapShiftLeft(int32_t x, int32_t n)
{
  // Shift counts of 32 or more are undefined in C; every bit would be shifted out, so 0 is
  // returned instead.
  return n >= 32 ? 0 : (int32_t)((uint32_t)x << n);
}

// hi(v) * 2 * w + ((lo(v) * w) >> 15): v times the Q15 value w in split
// 32-by-16-bit arithmetic, limited to the int32 range.
static inline int32_t FxMulSplit(int32_t v, int32_t w)
{
  // For example, v = 3 * 65536 + 32768 and w = 16384 give 3 * 2 * 16384 + (32768 * 16384 >> 15) =
  // 98304 + 16384 = 114688, which is v / 2.
  return FxSat32((int64_t)(v >> 16) * 2 * w + (((int64_t)(v & 0xFFFF) * w) >> 15));
}

// out[k - 1] = (sum of x[i] x[i + k] over i < n - k) << shift for k = 1 ..
// count, all modulo 2^32.
static inline void G723LagSums(const int16_t * x, int32_t * out, int32_t n, int32_t count, int32_t shift)
{
  for (int32_t k = 1; k <= count; ++k) {
    int32_t c = 0;
    // The sum wraps at each step, and the shift is applied only afterwards, so bits carried past
    // bit 31 are lost.
    for (int32_t i = 0; i < n - k; ++i)
      c = FxWrapAdd(c, x[i + k] * x[i]);
    out[k - 1] = FxWrapShiftLeft(c, shift);
  }
}

// Eleven autocorrelations of 180 windowed samples with the white-noise
// correction and the lag window; *shift receives the normalisation shift.
static inline void G723AutocorrelationLagsBody(const int16_t * x, int16_t * acf, int32_t * shift)
{
  int64_t e = 0;
  for (int32_t i = 0; i < G723LpcWindowLength; ++i)
    e += x[i] * x[i];
  // The energy is summed in 64 bits and capped at INT32_MAX before the correction is added.
  const int32_t energy = e > INT32_MAX ? INT32_MAX : (int32_t)e;
  // One 1024th of the energy is added; for example, 1048576 becomes 1049600.
  const int32_t a = FxSat32((int64_t)energy + (energy >> 10));
  const int32_t n = FxNorm(a);
  *shift = n;
  // The same shift n is applied to every lag sum below, so all eleven values share the scale of
  // acf[0].
  acf[0] = FxRoundHigh(a << n);
  // An all-zero window leaves every lag at zero; the caller then reports exponent 40.
  if (acf[0] == 0) {
    for (int32_t k = 1; k <= G723LpcOrder; ++k)
      acf[k] = 0;
    return;
  }
  int32_t c[G723LpcOrder];
  G723LagSums(x, c, G723LpcWindowLength, G723LpcOrder, n);
  // Each lag sum is weighted by its lag-window entry with the split Q15 multiply and then reduced
  // to 16 bits.
  for (int32_t k = 1; k <= G723LpcOrder; ++k)
    acf[k] = FxRoundHigh(FxMulSplit(c[k - 1], G723LagWindow[k - 1]));
}

static inline int32_t G723AutocorrelationBody(const int16_t * src, int16_t * exponent, int16_t * acf)
{
  if (!src || !exponent || !acf)
    return EngineNullPointer;
  int16_t x[G723LpcWindowLength];
  // h goes in as 3 and is read back after the copy. The exponent below counts it twice, plus the
  // normalisation shift n.
  int32_t h = 3;
  RescaleToPeakCopyI16Body(src, x, G723LpcWindowLength, &h);
  // The window is applied in place as a rounded Q15 product.
  MulShiftRoundInPlaceI16Body(G723LpcWindow, x, G723LpcWindowLength, 15);
  int32_t n;
  G723AutocorrelationLagsBody(x, acf, &n);
  *exponent = acf[0] == 0 ? 40 : FxLow16(n + 2 * h);
  return EngineOk;
}

static inline int32_t G723LevinsonDurbinBody(const int16_t * r, uint16_t * sineDetector, int16_t * error,
                                             int16_t * lpc)
{
  if (!r || !lpc || !error || !sineDetector)
    return EngineNullPointer;
  // Zero-initialised, so an early stop leaves zeros in every order it did not reach.
  int16_t a[G723LpcOrder] = { 0 };
  // e is the prediction error, starting at r[0] and updated after each order.
  int32_t e = r[0];
  uint16_t word = *sineDetector;
  for (int32_t i = 0; i < G723LpcOrder; ++i) {
    int32_t acc;
    // The first order takes r[1] straight to the 2^16 scale.
    if (i == 0) {
      acc = FxWrapMul(r[1], 65536);
    } else {
      // From the second order on, the Q13 sum is built at 8192 and multiplied by 8, which reaches
      // the same 2^16 scale (8192 * 8 = 65536).
      acc = r[i + 1] * 8192;
      for (int32_t j = 0; j < i; ++j)
        acc = FxWrapAdd(acc, -(a[j] * r[i - j]));
      acc = FxWrapMul(acc, 8);
    }
    const int32_t mag = acc < 0 ? FxWrapMul(acc, -1) : acc;
    // A divisor of zero or below can only meet the magnitude -2^31: stop too.
    if (mag >= e * 65536 || e <= 0) {
      // On a stop, a 1 is shifted into the detector word, the remaining coefficients are zeroed
      // and the error keeps its last value.
      word = (uint16_t)(word * 2 + 1);
      for (int32_t j = i; j < G723LpcOrder; ++j)
        a[j] = 0;
      break;
    }
    // Because mag < e * 65536, the quotient stays below 32768. For example, mag = e * 32768 gives
    // 16384, which is 0.5 in Q15.
    const int32_t k = (int16_t)((mag >> 1) / e);
    const int32_t pk = acc >= 0 ? -k : k;
    // After the second order, a 1 is shifted in when pk exceeds 31130/32768 (about 0.95),
    // otherwise a 0.
    if (i == 1)
      word = (uint16_t)(word * 2 + (pk > 31130 ? 1 : 0));
    // acc times pk in the split Q15 form of FxMulSplit, saturated.
    const int32_t m = FxSat32((int64_t)(acc >> 16) * 2 * pk + (((int64_t)(acc & 0xFFFF) * pk) >> 15));
    // The error becomes e + m / 2^16, rounded and truncated to 16 bits.
    e = (int16_t)(FxWrapAdd(FxWrapAdd(e * 65536, m), 32768) >> 16);
    // The old coefficients are saved so that each update j reads the previous order's a[i - 1 -
    // j], not one already overwritten.
    int16_t old[G723LpcOrder];
    for (int32_t j = 0; j < i; ++j)
      old[j] = a[j];
    for (int32_t j = 0; j < i; ++j) {
      const int32_t t = old[j] * 32768 + pk * old[i - 1 - j];
      // Orders up to 3 round by 15 and keep the low 16 bits, which can wrap. Later orders saturate
      // to the int16 limits instead.
      if (i <= 3)
        a[j] = FxLow16((t + 16384) >> 15);
      else if (t > 0x3FFFFFFF || 2 * (int64_t)t >= INT32_MAX - 32768)
        a[j] = INT16_MAX;
      else if (t < -0x40000000)
        a[j] = INT16_MIN;
      else
        a[j] = (int16_t)((2 * t + 32768) >> 16);
    }
    // Turns the Q15 pk into a negated, rounded Q13 coefficient; for example, pk = 16384 gives (2 -
    // 16384) >> 2 = -4096, that is -0.5 in Q13.
    a[i] = (int16_t)((2 - pk) >> 2);
  }
  *sineDetector = word;
  *error = (int16_t)e;
  for (int32_t j = 0; j < G723LpcOrder; ++j)
    lpc[j] = a[j];
  return EngineOk;
}

// ---------------------------------------------------------------------------
// LPC to LSP conversion.

// Twelve 32-bit values to 16 bits with one shift: the rounded upper halves
// after normalising the largest magnitude.
static inline void NormalizeI32ToI16Body(const int32_t * src, int16_t * dst, int32_t len)
{
  int32_t m = 0;
  for (int32_t i = 0; i < len; ++i) {
    // The magnitude of INT32_MIN cannot be negated in 32 bits, so it is counted as INT32_MAX.
    const int32_t v = src[i] == INT32_MIN ? INT32_MAX : src[i] < 0 ? -src[i] : src[i];
    if (v > m)
      m = v;
  }
  const int32_t b = FxNorm(m);
  for (int32_t i = 0; i < len; ++i) {
    // One shift serves all entries. For b > 16 the values move left by b - 16; for b from 1 to 15
    // they take a rounded right shift by 16 - b (b = 10 adds 32 and shifts 6); b = 0 and b = 16
    // take the rounded or saturated high half.
    if (b > 16)
      dst[i] = FxLow16(FxWrapShiftLeft(src[i], b - 16));
    else if (b == 0)
      dst[i] = FxRoundHigh(src[i]);
    else if (b == 16)
      dst[i] = FxSat16(src[i]);
    else
      dst[i] = FxSat16(((int64_t)src[i] + ((int64_t)1 << (15 - b))) >> (16 - b));
  }
}

// The polynomial u (six coefficients) on the cosine grid at row f: summed
// exactly and limited (coarse) or wrapping (fine).
static inline int32_t LspCoarseValue(const int16_t * u, int32_t f)
{
  int64_t s = 0;
  for (int32_t m = 0; m < 6; ++m)
    s += (int64_t)u[m] * G723CosineTable[(m * f) & 511];
  // s is limited to [-2^30, 2^30 - 1] so that doubling it cannot overflow.
  return s > 0x3FFFFFFF ? INT32_MAX : s < -0x40000000 ? INT32_MIN : (int32_t)(2 * s);
}

static inline int32_t LspFineValue(const int16_t * u, int32_t f)
{
  // The wrapping sum can change sign on overflow where the coarse value would saturate instead.
  int32_t s = 0;
  for (int32_t m = 0; m < 6; ++m)
    s = FxWrapAdd(s, u[m] * G723CosineTable[(m * f) & 511]);
  return FxWrapMul(s, 2);
}

static inline int32_t LspSameSign(int32_t a, int32_t b)
{
  // Zero counts as positive, so a value of exactly 0 does not mark a crossing.
  return (a >= 0) == (b >= 0);
}

// The LSP of a root between grid points u - 1 (value lo) and u (value hi).
static inline int16_t LspInterpolate(int32_t u, int32_t hi, int32_t lo)
{
  const int32_t a = hi == INT32_MIN ? INT32_MAX : hi < 0 ? -hi : hi;
  int32_t b = lo == INT32_MIN ? INT32_MAX : lo < 0 ? -lo : lo;
  int32_t d = FxSat32((int64_t)a + b);
  // Both magnitudes are normalised by one shift, so the ratio b / d is kept.
  if (d != 0) {
    const int32_t k = FxNorm(d);
    d <<= k;
    b <<= k;
  }
  // f is 128 * b / d. For example, equal magnitudes give (d / 1024) / (d / 65536) = 64, halfway
  // between the grid points; a zero total gives 32767.
  const int32_t f = d > 0 ? (b >> 9) / (d >> 16) : 32767;
  // Grid points are 128 LSP units apart, so the root lies between 128 (u - 1) and 128 u.
  return FxLow16(128 * (u - 1) + f);
}

static inline int32_t G723LspRootSearchBody(const int16_t * s, int16_t * lsp)
{
  int16_t poly[2][6];
  for (int32_t m = 0; m < 6; ++m) {
    // The normalised coefficients split into an even and an odd polynomial of six terms each,
    // highest index first.
    poly[0][m] = s[10 - 2 * m];
    poly[1][m] = s[11 - 2 * m];
  }
  int32_t cur = 0;
  // Starting value at grid point 0; only its sign is compared.
  int32_t prev = FxWrapMul(s[0] + s[2] + s[4] + s[6] + s[8] + s[10], 16384);
  int32_t n = 0;
  // This fallback scan visits every grid point with saturating sums. It returns 1 when fewer than
  // ten roots are found, and then the caller keeps prevLsp.
  for (int32_t i = 1; i <= 256; ++i) {
    int32_t v = 0;
    for (int32_t m = 0; m < 6; ++m)
      v = FxSat32((int64_t)v + 2 * poly[cur][m] * G723CosineTable[(m * i) & 511]);
    if (LspSameSign(v, prev)) {
      prev = v;
      continue;
    }
    lsp[n++] = LspInterpolate(i, v, prev);
    if (n == G723LpcOrder)
      return 0;
    // Roots alternate between the two polynomials: after each root, the other one is evaluated at
    // the same point to give the new reference sign.
    cur ^= 1;
    prev = 0;
    for (int32_t m = 0; m < 6; ++m)
      prev = FxSat32((int64_t)prev + 2 * poly[cur][m] * G723CosineTable[(m * i) & 511]);
  }
  return 1;
}

static inline int32_t G723LpcToLspBody(const int16_t * lpc, int16_t * lsp)
{
  // lsp serves as scratch for the scaled coefficients until roots overwrite it; the loop below
  // reads lsp[k] and lsp[9 - k] before any root is written.
  MulShiftRoundI16Body(lpc, G723LspBandwidthTable, lsp, G723LpcOrder, 15);
  // p and q build the sum and difference polynomials from 8192. The first four pairs are stored
  // doubled; for example, c[0] = c[1] = 16384.
  int32_t p = 8192, q = 8192;
  int32_t c[12];
  for (int32_t k = 0; k < 5; ++k) {
    c[2 * k] = 2 * p;
    c[2 * k + 1] = 2 * q;
    const int32_t np = -p - (lsp[k] + lsp[9 - k]);
    q = q - lsp[k] + lsp[9 - k];
    p = np;
  }
  // The final pair is stored without doubling.
  c[10] = p;
  c[11] = q;
  int16_t s[12];
  // One shift for all twelve values keeps their relative sizes.
  NormalizeI32ToI16Body(c, s, 12);
  int16_t poly[2][6];
  for (int32_t m = 0; m < 6; ++m) {
    poly[0][m] = s[10 - 2 * m];
    poly[1][m] = s[11 - 2 * m];
  }
  int32_t cur = 0;
  int32_t prev = FxWrapMul(poly[0][0] + poly[0][1] + poly[0][2] + poly[0][3] + poly[0][4] + poly[0][5], 32768);
  int32_t n = 0;
  int32_t f = 4;
  // The coarse scan steps four grid points at a time.
  while (f <= 256) {
    const int32_t v = LspCoarseValue(poly[cur], f);
    if (LspSameSign(v, prev)) {
      prev = v;
      f += 4;
      continue;
    }
    // On a sign change between u - 4 and u, the point u - 2 is tested, then u - 1 of the remaining
    // half-interval. Each test keeps the end that still brackets the change; for example, a change
    // between 8 and 12 with 10 on the far side narrows to 10 and then tests 9.
    int32_t u = f, hi = v, lo = prev;
    for (int32_t d = 2; d >= 1; --d) {
      const int32_t t = LspFineValue(poly[cur], u - d);
      if (!LspSameSign(t, lo)) {
        u -= d;
        hi = t;
      } else {
        lo = t;
      }
    }
    lsp[n++] = LspInterpolate(u, hi, lo);
    if (n == G723LpcOrder)
      return 0;
    cur ^= 1;
    // The other polynomial is re-evaluated at the root's upper grid point, and its scan resumes
    // four points later.
    prev = LspCoarseValue(poly[cur], u);
    f = u + 4;
  }
  // When the coarse scan finds fewer than ten roots, the fine scan restarts from the beginning and
  // overwrites lsp from index 0.
  return G723LspRootSearchBody(s, lsp);
}

static inline int32_t G723LpcToLspEntryBody(const int16_t * lpc, const int16_t * prevLsp, int16_t * lsp)
{
  if (!lpc || !prevLsp || !lsp)
    return EngineNullPointer;
  if (G723LpcToLspBody(lpc, lsp) != 0)
    for (int32_t j = 0; j < G723LpcOrder; ++j)
      lsp[j] = prevLsp[j];
  return EngineOk;
}

// ---------------------------------------------------------------------------
// LSP quantisation.

// For each band the codebook entry of the largest weighted correlation with
// the residual r (the lowest index of equal ones); answers band 2's.
static inline int32_t G723QuantizeLspScan(const int16_t * r, const int16_t * w, int16_t * index)
{
  // The codebooks are stored band after band, each band holding G723LspCodebookEntries vectors of
  // k values.
  const int16_t * book = G723LspCodebooks;
  for (int32_t b = 0; b < G723LspBandCount; ++b) {
    const int32_t o = G723LspBands[b][0];
    const int32_t k = G723LspBands[b][1];
    // best starts at -1, so the first entry with s >= 0 is taken. If every score is negative, the
    // index stays 0.
    int32_t best = -1;
    index[b] = 0;
    for (int32_t i = 0; i < G723LspCodebookEntries; ++i) {
      const int16_t * c = book + i * k;
      int32_t s = 0;
      for (int32_t u = 0; u < k; ++u)
        s = FxWrapAdd(s, FxWrapMul(2 * r[o + u] - c[u], (c[u] * w[o + u] + 16384) >> 15));
      // Strict comparison keeps the lowest index among equal scores.
      if (s > best) {
        best = s;
        index[b] = (int16_t)i;
      }
    }
    book += G723LspCodebookEntries * k;
  }
  return index[G723LspBandCount - 1];
}

static inline void G723QuantizeLspSearchBody(const int16_t * prevLsp, int16_t * target, int16_t * index)
{
  const int16_t * l = target;
  int16_t w[G723LpcOrder];
  for (int32_t j = 0; j < G723LpcOrder; ++j) {
    int32_t d;
    // The weight uses the smaller distance to a neighbour; the two end coefficients have only one
    // neighbour.
    if (j == 0)
      d = l[1] - l[0];
    else if (j == G723LpcOrder - 1)
      d = l[9] - l[8];
    else
      d = l[j + 1] - l[j] < l[j] - l[j - 1] ? l[j + 1] - l[j] : l[j] - l[j - 1];
    const int16_t dist = (int16_t)d;
    // The weight is 2^20 / dist, capped at INT16_MAX for distances of 32 or less; for example, a
    // distance of 64 gives 16384.
    w[j] = dist <= 32 ? INT16_MAX : (int16_t)(1048576 / dist);
  }
  int32_t peak = 0;
  for (int32_t j = 0; j < G723LpcOrder; ++j)
    if (w[j] > peak)
      peak = w[j];
  int32_t n = 0;
  // Left shifts bring the largest weight to at least 16384; for example, a peak of 4096 gives n =
  // 2.
  if (peak > 0)
    while ((peak << n) < 16384)
      ++n;
  for (int32_t j = 0; j < G723LpcOrder; ++j)
    w[j] = FxLow16(w[j] << n);
  for (int32_t j = 0; j < G723LpcOrder; ++j) {
    // The prediction is 12288/32768 = 0.375 of the previous frame's deviation from the mean,
    // rounded. The residual target then has both the mean and the prediction removed.
    const int32_t e = ((prevLsp[j] - G723LspMeanVector[j]) * 12288 + 16384) >> 15;
    target[j] = FxLow16(target[j] - e - G723LspMeanVector[j]);
  }
  G723QuantizeLspScan(target, w, index);
}

static inline int32_t G723QuantizeLspBody(const int16_t * lsp, const int16_t * prevLsp, int32_t * index)
{
  if (!lsp || !prevLsp || !index)
    return EngineNullPointer;
  int16_t target[G723LpcOrder];
  int16_t band[G723LspBandCount];
  for (int32_t j = 0; j < G723LpcOrder; ++j)
    target[j] = lsp[j];
  // The three band indices are packed one per byte, band 0 highest, into the 24-bit index.
  G723QuantizeLspSearchBody(prevLsp, target, band);
  *index = (band[0] << 16) | (band[1] << 8) | band[2];
  return EngineOk;
}

// ---------------------------------------------------------------------------
// Energies, correlations and the open-loop pitch.

static inline void SlidingEnergyI16Body(const int16_t * src, int32_t len, int32_t * energies, int32_t count)
{
  // A count below 1 writes nothing.
  if (count < 1)
    return;
  int32_t e = 0;
  EnergyScaledI16Body(src, len, 0, &e);
  energies[0] = e;
  for (int32_t i = 1; i < count; ++i) {
    // Each window adds the sample that entered it and removes the one that left it; for example,
    // energies[1] = energies[0] + src[len]^2 - src[0]^2, all wrapping.
    e = FxWrapAdd(e, FxWrapAdd(src[len + i - 1] * src[len + i - 1], -(src[i - 1] * src[i - 1])));
    energies[i] = e;
  }
}

static inline void CrossCorrLagsI16Body(const int16_t * x, const int16_t * y, int32_t len, int32_t * dst, int32_t lags)
{
  for (int32_t k = 0; k < lags; ++k) {
    int32_t s = 0;
    for (int32_t j = 0; j < len; ++j)
      s = FxWrapAdd(s, x[j] * y[j - k]);
    dst[k] = FxDouble(s);
  }
}

// Score mantissas and exponents of the open-loop candidates: C^2 / E =
// (corrMant / enrMant) 2^(31 - exps), energies read in reverse.
static inline void G723PitchScoresBody(const int32_t * energies, const int32_t * corr, int16_t * enrMant,
                                       int16_t * corrMant, int16_t * exps, int32_t count)
{
  for (int32_t j = 0; j < count; ++j) {
    const int32_t c = corr[j];
    // A non-positive correlation gets exponent 31. Since the selection starts at exponent 30 and
    // skips larger ones, such a candidate is never chosen.
    if (c <= 0) {
      corrMant[j] = 0;
      exps[j] = 31;
      continue;
    }
    const int32_t e1 = FxNorm(c);
    const int32_t ch = FxRoundHigh(c << e1);
    const int32_t q = ch * ch;
    // When the square is below 2^29, it is shifted one bit less and the exponent grows by one to
    // keep precision.
    const int32_t f = q < 0x20000000 ? 1 : 0;
    int32_t cm = q >> (15 - f);
    int32_t x = 2 * e1 + f;
    // Candidate j is lag j + 18, whose window starts at src - (j + 18). The sliding energies start
    // at src - 142, so that window is energies[124 - j].
    const int32_t en = FxDouble(energies[count - 1 - j]);
    const int32_t e2 = FxNorm(en);
    const int32_t em = FxRoundHigh(FxWrapShiftLeft(en, e2));
    x -= e2;
    enrMant[j] = (int16_t)em;
    // The correlation mantissa is kept below the energy mantissa by halving it and lowering the
    // exponent.
    if (cm >= em) {
      --x;
      cm >>= 1;
    }
    corrMant[j] = (int16_t)cm;
    exps[j] = (int16_t)x;
  }
}

enum
{
  G723OpenLoopCandidates = 125,
  G723OpenLoopBlock = 120,
  G723OpenLoopHistory = 142
};

static inline int32_t G723EstimateOpenLoopPitchBody(const int16_t * src, int16_t * lagOut)
{
  if (!src || !lagOut)
    return EngineNullPointer;
  int32_t energies[G723OpenLoopCandidates];
  int32_t corr[G723OpenLoopCandidates];
  int16_t enr[G723OpenLoopCandidates], crr[G723OpenLoopCandidates], exps[G723OpenLoopCandidates];
  SlidingEnergyI16Body(src - G723OpenLoopHistory, G723OpenLoopBlock, energies, G723OpenLoopCandidates);
  CrossCorrLagsI16Body(src, src - G723PitchMin, G723OpenLoopBlock, corr, G723OpenLoopCandidates);
  G723PitchScoresBody(energies, corr, enr, crr, exps, G723OpenLoopCandidates);
  // A candidate must beat index 0 (lag 18) at exponent 30 with the ratio 0x4000 / 0x7FFF.
  int32_t best = 0, bestExp = 30, bestCorr = 0x4000, bestEnr = 0x7FFF;
  for (int32_t i = 0; i < G723OpenLoopCandidates; ++i) {
    // A larger exponent means a smaller score, so such candidates are skipped. Candidates two or
    // more exponent steps better are taken without comparing mantissas.
    if (exps[i] > bestExp)
      continue;
    const int32_t d = bestExp - exps[i];
    if (d < 2) {
      // The mantissa ratios are compared by cross-multiplying, with the best's correlation aligned
      // by the exponent difference d.
      const int32_t p = FxWrapMul(crr[i], bestEnr);
      const int32_t q = FxWrapMul(bestCorr >> d, enr[i]);
      if (p <= q)
        continue;
      // A candidate 18 or more lags beyond the current best must win by more: three quarters of
      // its product must still exceed q.
      if (i - best >= 18 && p - (p >> 2) <= q)
        continue;
    }
    best = i;
    bestExp = exps[i];
    bestCorr = crr[i];
    bestEnr = enr[i];
  }
  *lagOut = (int16_t)(best + G723PitchMin);
  return EngineOk;
}

// ---------------------------------------------------------------------------
// Weighting filters.

// The weighting filter over the staged inputs (ten history samples, then
// the sixty new ones), its wrapping outputs to signal.
static inline void G723PoleZeroStep(const int16_t * coeffs, const int16_t * x, int16_t * signal, int16_t * memory)
{
  int16_t y[G723LpcOrder + G723SubframeLength];
  for (int32_t j = 0; j < G723LpcOrder; ++j)
    y[j] = memory[G723LpcOrder + j];
  for (int32_t n = 0; n < G723SubframeLength; ++n) {
    const int32_t t = G723LpcOrder + n;
    int32_t acc = x[t] * 8192;
    for (int32_t j = 1; j <= G723LpcOrder; ++j) {
      acc = FxWrapAdd(acc, -(coeffs[j - 1] * x[t - j]));
      acc = FxWrapAdd(acc, coeffs[G723LpcOrder + j - 1] * y[t - j]);
    }
    // The output is rounded from Q13 and keeps its low 16 bits, which wraps rather than saturates.
    y[t] = FxLow16(FxWrapAdd(acc, 4096) >> 13);
    signal[n] = y[t];
  }
  // The arrays hold ten history values plus sixty new ones, so indices 60 to 69 are the last ten
  // inputs and outputs for the next call.
  for (int32_t j = 0; j < G723LpcOrder; ++j) {
    memory[j] = x[G723SubframeLength + j];
    memory[G723LpcOrder + j] = y[G723SubframeLength + j];
  }
}

static inline void G723PoleZeroInPlace(const int16_t * coeffs, int16_t * signal, int16_t * memory)
{
  int16_t x[G723LpcOrder + G723SubframeLength];
  G723StageInputs(memory, signal, x);
  // The inputs are staged into x first, so overwriting signal with the outputs does not disturb
  // them.
  G723PoleZeroStep(coeffs, x, signal, memory);
}

static inline int32_t G723PoleZeroFilter60Body(const int16_t * coeffs, int16_t * signal, int16_t * memory)
{
  if (!coeffs || !signal || !memory)
    return EngineNullPointer;
  G723PoleZeroInPlace(coeffs, signal, memory);
  return EngineOk;
}

// The weighting filter of 32-bit Q13 inputs, the numerator part shifted left
// by shift modulo 32.
static inline void G723PerceptualWeightingStep(const int16_t * coeffs, const int32_t * src, int32_t shift,
                                               int16_t * dst, int16_t * mem)
{
  int16_t u[G723LpcOrder + G723SubframeLength];
  int16_t y[G723LpcOrder + G723SubframeLength];
  for (int32_t j = 0; j < G723LpcOrder; ++j) {
    u[j] = mem[j];
    y[j] = mem[G723LpcOrder + j];
  }
  for (int32_t n = 0; n < G723SubframeLength; ++n)
    u[G723LpcOrder + n] = FxSat16(FxWrapAdd(src[n], 4096) >> 13);
  for (int32_t n = 0; n < G723SubframeLength; ++n) {
    const int32_t t = G723LpcOrder + n;
    int32_t acc = src[n];
    for (int32_t i = 1; i <= G723LpcOrder; ++i)
      acc = FxWrapAdd(acc, -(coeffs[i - 1] * u[t - i]));
    // The shift is masked to 0..31; for example, shift 33 acts as 1.
    acc = FxWrapShiftLeft(acc, shift & 31);
    for (int32_t i = 1; i <= G723LpcOrder; ++i)
      acc = FxWrapAdd(acc, coeffs[G723LpcOrder + i - 1] * y[t - i]);
    // Saturated here, where the 16-bit pole-zero filter wraps.
    y[t] = FxSat16(FxWrapAdd(acc, 4096) >> 13);
    dst[n] = y[t];
  }
  for (int32_t j = 0; j < G723LpcOrder; ++j) {
    mem[j] = u[G723SubframeLength + j];
    mem[G723LpcOrder + j] = y[G723SubframeLength + j];
  }
}

static inline int32_t G723PerceptualWeightingFilterBody(const int16_t * coeffs, const int32_t * src, int32_t shift,
                                                        int16_t * dst, int16_t * mem)
{
  if (!coeffs || !src || !dst || !mem)
    return EngineNullPointer;
  if (shift < 0)
    return EngineBadScale;
  G723PerceptualWeightingStep(coeffs, src, shift, dst, mem);
  return EngineOk;
}

// The all-pole filter over len samples: the unrounded Q13 sums out, the
// outputs rounded and saturated as the history, the last ten kept.
static inline void G723AllPoleStep(const int16_t * coeffs, const int16_t * src, int32_t * dst, int16_t * memory,
                                   int32_t len)
{
  int16_t y[G723LpcOrder];
  for (int32_t j = 0; j < G723LpcOrder; ++j)
    y[j] = memory[j];
  for (int32_t n = 0; n < len; ++n) {
    // coeffs[0] scales the input, and coeffs[1] to coeffs[10] weigh the outputs from newest (y[9])
    // to oldest.
    int32_t acc = coeffs[0] * src[n];
    for (int32_t k = 1; k <= G723LpcOrder; ++k)
      acc = FxWrapAdd(acc, coeffs[k] * y[G723LpcOrder - k]);
    dst[n] = acc;
    // History shifts down one place, and the newest output goes to the end.
    for (int32_t j = 0; j < G723LpcOrder - 1; ++j)
      y[j] = y[j + 1];
    // dst receives the raw sum, while the history keeps it rounded and saturated to 16 bits.
    y[G723LpcOrder - 1] = FxSat16(FxWrapAdd(acc, 4096) >> 13);
  }
  for (int32_t j = 0; j < G723LpcOrder; ++j)
    memory[j] = y[j];
}

static inline int32_t G723AllPoleFilter60Body(const int16_t * coeffs, const int16_t * src, int32_t * dst,
                                              int16_t * memory)
{
  if (!coeffs || !src || !dst || !memory)
    return EngineNullPointer;
  G723AllPoleStep(coeffs, src, dst, memory, G723SubframeLength);
  return EngineOk;
}

// dst[n] = src[n] + (gain src[n - lag]) / 2^15, rounded and saturated (the
// sum is exact in 32 bits; G.723.1's harmonic filter saturates there).
static inline void AddLaggedScaledI16Step(int32_t gain, int32_t lag, const int16_t * src, int16_t * dst, int32_t len)
{
  // Only the low 16 bits of gain count. src[n - lag] reads lag samples before src.
  const int32_t g = (int16_t)gain;
  for (int32_t n = 0; n < len; ++n)
    dst[n] = FxSat16((src[n] * 32768 + g * src[n - lag] + 16384) >> 15);
}

static inline int32_t AddLaggedScaledI16Body(int32_t gain, int32_t lag, const int16_t * src, int16_t * dst,
                                             int32_t len)
{
  if (!src || !dst)
    return EngineNullPointer;
  if (len <= 0)
    return EngineBadLength;
  AddLaggedScaledI16Step(gain, lag, src, dst, len);
  return EngineOk;
}

// Rounded upper half of a non-negative value.
static inline int32_t HarmonicRound(int32_t v)
{
  // From this value on, v + 32768 would reach 2^31, so the result is capped at 32767.
  return v >= 2147450880 ? 32767 : (v + 32768) >> 16;
}

static inline int32_t G723ComputeHarmonicWeightingBody(int32_t olpLag, const int16_t * src, int16_t * lagOut,
                                                       int16_t * gainOut)
{
  if (!src || !lagOut || !gainOut)
    return EngineNullPointer;
  // The lag is truncated to 16 bits before the range test.
  olpLag = (int16_t)olpLag;
  if (olpLag < G723PitchMin || olpLag > G723PitchMax)
    return EngineBadLength;
  int32_t e0 = 0, e[7], c[7];
  EnergyScaledI16Body(src, G723SubframeLength, 0, &e0);
  // e[k] is the energy at lag olpLag + 3 - k and c[k] the correlation at lag olpLag - 3 + k, so
  // c[k] pairs with e[6 - k].
  SlidingEnergyI16Body(src - olpLag - 3, G723SubframeLength, e, 7);
  CrossCorrLagsI16Body(src, src - olpLag + 3, G723SubframeLength, c, 7);
  int32_t m = 0;
  for (int32_t k = 0; k < 7; ++k) {
    const int32_t v = c[k] == INT32_MIN ? INT32_MAX : c[k] < 0 ? -c[k] : c[k];
    if (v > m)
      m = v;
  }
  // The correlation peak is halved to match the c[k] >> 1 used below, so one shift s fits every
  // value.
  m >>= 1;
  int32_t peak = m > e0 ? m : e0;
  for (int32_t k = 0; k < 7; ++k)
    if (e[k] > peak)
      peak = e[k];
  const int32_t s = FxNorm(peak);
  int32_t a = 1, d = 32767, cb = 0, chosen = -1;
  for (int32_t k = 0; k < 7; ++k) {
    if (c[k] <= 0)
      continue;
    const int32_t en = HarmonicRound(FxWrapShiftLeft(e[6 - k], s));
    const int32_t cn = HarmonicRound(FxWrapShiftLeft(c[k] >> 1, s));
    const int32_t c2 = (cn * cn + 16384) >> 15;
    // Cross-multiplied test of c2 / en against the best a / d. The start a = 1, d = 32767 makes
    // any positive ratio above 1/32767 win.
    if (FxWrapMul(c2, d) > FxWrapMul(a, en)) {
      a = c2;
      d = en;
      cb = cn;
      chosen = k;
    }
  }
  *gainOut = 0;
  // With no positive correlation, the lag is left unchanged and the gain stays 0.
  if (chosen < 0) {
    *lagOut = (int16_t)olpLag;
    return EngineOk;
  }
  *lagOut = (int16_t)(olpLag - 3 + chosen);
  const int32_t p = FxWrapMul(HarmonicRound(FxWrapShiftLeft(e0, s)), d);
  // The gain stays 0 unless cb^2 exceeds 0.375 (1/4 + 1/8) of the subframe energy times the chosen
  // energy.
  if ((p >> 2) + (p >> 3) >= FxWrapMul(cb, cb))
    return EngineOk;
  // The gain is 10240 * cb / d, capped at 10240. For example, cb = d / 2 gives (16384 * 10240 +
  // 16384) >> 15 = 5120.
  if (cb >= d)
    *gainOut = 10240;
  else
    *gainOut = (int16_t)((((cb * 32768) / d) * 10240 + 16384) >> 15);
  return EngineOk;
}

// dst[n] = sat(round(clamp((dst[n] - src[n]) 2^15 - a src[n - lag]) / 2^15)).
static inline void G723HarmonicWeightDiffStep(int32_t a, int32_t lag, const int16_t * src, int16_t * dst)
{
  const int64_t g = (int16_t)a;
  for (int32_t n = 0; n < G723SubframeLength; ++n) {
    // src[n - lag] reads lag samples before src; only the low 16 bits of a count.
    int64_t t = (int64_t)(dst[n] - src[n]) * 32768 - g * src[n - lag];
    // The clamp to [-2^30, 2^30 - 1] keeps the rounding add in range; the top end rounds to 32768,
    // which saturates to 32767.
    t = t > 0x3FFFFFFF ? 0x3FFFFFFF : t < -0x40000000 ? -0x40000000 : t;
    dst[n] = FxSat16((t + 16384) >> 15);
  }
}

static inline int32_t G723HarmonicWeightDiffBody(int32_t a, int32_t lag, const int16_t * src, int16_t * dst)
{
  if (!src || !dst)
    return EngineNullPointer;
  G723HarmonicWeightDiffStep(a, lag, src, dst);
  return EngineOk;
}

// ---------------------------------------------------------------------------
// Convolutions.

// y[i] = sat16(floor((sum h[k] x[i - k] + 2^s) / 2^(s + 1))), the sum
// wrapping, m + 1 taps; s in 0 .. 15.
static inline void ConvolveScaledI16Step(const int16_t * h, int32_t m, const int16_t * x, int16_t * y, int32_t n,
                                         int32_t s)
{
  for (int32_t i = 0; i < n; ++i) {
    int32_t acc = 0;
    // x[i - k] reaches m samples before x.
    for (int32_t k = 0; k <= m; ++k)
      acc = FxWrapAdd(acc, h[k] * x[i - k]);
    // Multiplying by 2^(15 - s) and then taking the rounded high half divides by 2^(s + 1). For
    // example, s = 0 gives (acc + 1) >> 1. Both steps saturate.
    const int32_t t = FxSat32((int64_t)acc * ((int64_t)1 << (15 - s)));
    y[i] = (int16_t)(FxSat32((int64_t)t + 0x8000) >> 16);
  }
}

static inline int32_t ConvolveScaledI16Body(const int16_t * h, int32_t m, const int16_t * x, int16_t * y, int32_t n,
                                            int32_t s)
{
  if (!h || !x || !y)
    return EngineNullPointer;
  // m is truncated to 16 bits; it must be positive and no larger than n.
  m = (int16_t)m;
  if (m <= 0 || n <= 0 || n < m)
    return EngineBadLength;
  if (s < 0 || s > 15)
    return EngineBadScale;
  ConvolveScaledI16Step(h, m, x, y, n, s);
  return EngineOk;
}

// y[i] = sum of h[k] x[i - k] over k <= i, wrapping.
static inline void ConvolveI16ToI32Step(const int16_t * h, const int16_t * x, int32_t * y, int32_t n)
{
  for (int32_t i = 0; i < n; ++i) {
    int32_t acc = 0;
    // Only k <= i contributes, so no samples before x are read: the filter starts from a zero
    // state.
    for (int32_t k = 0; k <= i; ++k)
      acc = FxWrapAdd(acc, h[k] * x[i - k]);
    y[i] = acc;
  }
}

static inline int32_t ConvolveI16ToI32Body(const int16_t * h, const int16_t * x, int32_t * y, int32_t n)
{
  if (!h || !x || !y)
    return EngineNullPointer;
  if (n <= 0)
    return EngineBadLength;
  ConvolveI16ToI32Step(h, x, y, n);
  return EngineOk;
}
