// The G.723.1 speech primitives, written once: every processor copy of a
// family (speech.generic.c, speech.sse2.cpp, speech.sse41.cpp) is one of
// these bodies built at the copy's level, so all copies give the generic
// results, also where values overflow. Static inline: each level keeps its
// own code. Argument checks come first; nothing is written when they fail.
#pragma once

#include "codec-engine/core/status.h"
#include "codec-engine/g723/coder_tables.h"
#include "codec-engine/g723/fixed_point.h"
#include "codec-engine/g723/lsp_tables.h"
#include "codec-engine/g723/speech_status.h"

#include <stdint.h>

// ---------------------------------------------------------------------------
// Energies and lag searches.

static inline int32_t EnergyScaledI16Body(const int16_t * src, int32_t len, int32_t shift, int32_t * energy)
{
  if (!src || !energy)
    return EngineNullPointer;
  int64_t sum = 0;
  const int32_t s = shift > 15 ? 15 : shift;
  for (int32_t i = 0; i < len; ++i) {
    const int32_t v = s > 0 ? src[i] >> s : src[i];
    sum += (int64_t)v * v;
  }
  if (sum > INT32_MAX) {
    *energy = INT32_MAX;
    return EngineUnstableFilter;
  }
  *energy = (int32_t)sum;
  return EngineOk;
}

// The largest of the lagged sums sum(a[i] * b[i + direction * lag]),
// wrapping in 32 bits, the smallest lag of equal sums; doubled with
// saturation. Lag 0 and -2^31 when the range is empty.
static inline void MaxCrossCorrLagStep(const int16_t * a, const int16_t * b, int32_t len, int32_t lagMin,
                                       int32_t lagMax, int32_t * maxOut, int32_t * lagOut, int32_t direction)
{
  int32_t best = INT32_MIN;
  int32_t bestLag = 0;
  for (int32_t lag = lagMin; lag <= lagMax; ++lag) {
    const int16_t * other = b + direction * lag;
    int32_t sum = 0;
    for (int32_t i = 0; i < len; ++i)
      sum = FxWrapAdd(sum, a[i] * other[i]);
    if (sum > best) {
      best = sum;
      bestLag = lag;
    }
  }
  *lagOut = bestLag;
  *maxOut = FxDouble(best);
}

static inline int32_t MaxCrossCorrLagBody(const int16_t * src, int32_t len, int32_t lagMin, int32_t lagMax,
                                          int32_t * maxOut, int32_t * lagOut, int32_t direction)
{
  if (!src || !maxOut || !lagOut)
    return EngineNullPointer;
  if (len <= 0)
    return EngineBadLength;
  MaxCrossCorrLagStep(src, src, len, lagMin, lagMax, maxOut, lagOut, direction);
  return EngineOk;
}

// ---------------------------------------------------------------------------
// Vector arithmetic.

// dst = sat((a x + b y + r) >> s), the sum exact.
static inline void AddWeightedI16Step(const int16_t * x, int32_t wx, const int16_t * y, int32_t wy, int16_t * dst,
                                      int32_t len, int32_t shift, int64_t r)
{
  const int64_t a = (int16_t)wx;
  const int64_t b = (int16_t)wy;
  const int32_t s = shift > 62 ? 62 : shift;
  for (int32_t i = 0; i < len; ++i)
    dst[i] = FxSat16((a * x[i] + b * y[i] + r) >> s);
}

static inline int32_t AddWeightedI16Body(const int16_t * x, int32_t wx, const int16_t * y, int32_t wy, int16_t * dst,
                                         int32_t len, int32_t shift)
{
  if (!x || !y || !dst)
    return EngineNullPointer;
  if (shift < 0)
    return EngineBadScale;
  if (len <= 0)
    return EngineBadLength;
  const int32_t s = shift > 62 ? 62 : shift;
  AddWeightedI16Step(x, wx, y, wy, dst, len, s, s > 0 ? (int64_t)1 << (s - 1) : 0);
  return EngineOk;
}

// dst = sat((a b + r) >> shift), the sum modulo 2^32, a shift of 31 or more
// leaving the sign.
static inline void MulShiftRoundI16Step(const int16_t * a, const int16_t * b, int16_t * dst, int32_t len,
                                        int32_t shift, int32_t r)
{
  const int32_t s = (uint32_t)shift > 31 ? 31 : shift;
  for (int32_t i = 0; i < len; ++i)
    dst[i] = FxSat16(FxWrapAdd(a[i] * b[i], r) >> s);
}

static inline int32_t MulShiftRoundI16Body(const int16_t * a, const int16_t * b, int16_t * dst, int32_t len,
                                           int32_t shift)
{
  if (!a || !b || !dst)
    return EngineNullPointer;
  if (len <= 0)
    return EngineBadLength;
  if (shift < 0)
    return EngineBadScale;
  const int32_t s = shift > 31 ? 31 : shift;
  MulShiftRoundI16Step(a, b, dst, len, s, s > 0 ? (int32_t)((uint32_t)1 << (s - 1)) : 0);
  return EngineOk;
}

// vec[n] += (gain vec[n - lag]) >> 15 in ascending n. Lags below 4 wrap the
// sum; from 4 it saturates, the term taken by its low 16 bits up to lag 7
// and saturated itself from lag 8 (G.723.1's add of a mult).
static inline void AddLaggedScaledInPlaceI16Step(int32_t gain, int32_t lag, int16_t * vec, int32_t len)
{
  const int32_t g = (int16_t)gain;
  for (int32_t n = 0; n < len; ++n) {
    const int32_t t = (g * vec[n - lag]) >> 15;
    if (lag < 4)
      vec[n] = FxLow16(vec[n] + t);
    else
      vec[n] = FxSat16(vec[n] + (lag < 8 ? FxLow16(t) : FxSat16(t)));
  }
}

static inline int32_t AddLaggedScaledInPlaceI16Body(int32_t gain, int32_t lag, int16_t * vec, int32_t len)
{
  if (!vec)
    return EngineNullPointer;
  if (len <= 0)
    return EngineBadLength;
  AddLaggedScaledInPlaceI16Step(gain, lag, vec, len);
  return EngineOk;
}

// The shift that brings the peak magnitude of src into 0x4000..0x7FFF (16
// for zeros).
static inline int32_t PeakShift(const int16_t * src, int32_t len)
{
  int32_t peak = 0;
  for (int32_t i = 0; i < len; ++i) {
    const int32_t m = src[i] < 0 ? (src[i] == INT16_MIN ? INT16_MAX : -src[i]) : src[i];
    if (m > peak)
      peak = m;
  }
  if (peak == 0)
    return 16;
  int32_t n = 0;
  while ((peak << n) < 0x4000)
    ++n;
  return n;
}

// dst = src shifted by n - headroom, n the normalising shift (16 for zeros,
// which copies zeros); answers n.
static inline int32_t RescaleToPeakStep(const int16_t * src, int16_t * dst, int32_t len, int32_t headroom)
{
  const int32_t n = PeakShift(src, len);
  const int32_t s = n - headroom;
  for (int32_t i = 0; i < len; ++i)
    dst[i] = n == 16 ? 0 : s >= 0 ? (int16_t)(src[i] * (1 << s)) : (int16_t)(src[i] >> (s < -15 ? 15 : -s));
  return n;
}

static inline int32_t RescaleToPeakCopyI16Body(const int16_t * src, int16_t * dst, int32_t len, int32_t * exp)
{
  if (!src || !dst || !exp)
    return EngineNullPointer;
  if (len < 1)
    return EngineBadLength;
  if (*exp < 0)
    return EngineBadScale;
  *exp = RescaleToPeakStep(src, dst, len, *exp) - *exp;
  return EngineOk;
}

static inline int32_t RescaleToPeakI16Body(int16_t * vec, int32_t len, int32_t * exp)
{
  if (!vec || !exp)
    return EngineNullPointer;
  return RescaleToPeakCopyI16Body(vec, vec, len, exp);
}

// ---------------------------------------------------------------------------
// LSPs.

static inline int32_t G723DecodeLspBody(const int16_t * index, const int16_t * prevLsp, int32_t erased, int16_t * lsp)
{
  if (!index || !prevLsp || !lsp)
    return EngineNullPointer;
  const int32_t factor = erased ? 23552 : 12288;
  const int32_t minDistance = erased ? 512 : 256;
  int16_t v[G723LspOrder];
  for (int b = 0; b < G723LspBandCount; ++b) {
    // Indices are 8-bit codes; anything above is masked, never read past the
    // band.
    const int32_t entry = erased ? 0 : index[b] & 0xFF;
    const int32_t first = G723LspBands[b][0];
    const int32_t count = G723LspBands[b][1];
    const int16_t * values = G723LspCodebooks + G723LspCodebookEntries * first + count * entry;
    for (int32_t k = 0; k < count; ++k)
      v[first + k] = values[k];
  }
  for (int j = 0; j < G723LspOrder; ++j) {
    const int32_t mean = G723LspMeanVector[j];
    v[j] = FxLow16(v[j] + ((factor * (prevLsp[j] - mean) + 16384) >> 15) + mean);
  }
  int stable = 0;
  for (int pass = 0; pass < 10 && !stable; ++pass) {
    if (v[0] < 384)
      v[0] = 384;
    if (v[9] > 32256)
      v[9] = 32256;
    for (int j = 0; j < G723LspOrder - 1; ++j) {
      const int16_t gap = FxLow16(minDistance + v[j] - v[j + 1]);
      if (gap > 0) {
        const int16_t half = (int16_t)(gap >> 1);
        v[j] = FxLow16(v[j] - half);
        v[j + 1] = FxLow16(v[j + 1] + half);
      }
    }
    stable = 1;
    for (int j = 0; j < G723LspOrder - 1; ++j)
      if (v[j + 1] < FxLow16(minDistance + v[j] - 4))
        stable = 0;
  }
  for (int j = 0; j < G723LspOrder; ++j)
    lsp[j] = v[j];
  return stable ? (int32_t)EngineOk : (int32_t)G723LspUnstable;
}

// p * y as the fractional 32-by-16-bit product: the high half signed, the
// low half unsigned.
static inline int32_t LspProduct(int32_t p, int32_t y)
{
  const int64_t high = (int64_t)2 * y * (p >> 16);
  const int64_t low = ((int64_t)(p & 0xFFFF) * y) >> 15;
  return FxSat32(high + low);
}

static inline int32_t G723LspToLpcBody(const int16_t * lsp, int16_t * lpc)
{
  if (!lsp || !lpc)
    return EngineNullPointer;
  int32_t x[G723LspOrder];
  for (int j = 0; j < G723LspOrder; ++j) {
    const int32_t i = lsp[j] >> 7;
    const int32_t f = lsp[j] & 0x7F;
    const int32_t t0 = G723CosineTable[i];
    const int32_t d = (int16_t)(G723CosineTable[i + 1] - t0);
    const int16_t s = FxSat16((int64_t)(FxWrapAdd(FxWrapMul(t0, 1 << 15), (256 * f + 128) * d) + 0x2000) >> 14);
    x[j] = s == INT16_MIN ? INT16_MAX : -s;
  }
  int32_t p[6], q[6];
  p[0] = q[0] = 1 << 28;
  p[1] = (x[0] + x[2]) * (1 << 14);
  p[2] = FxWrapAdd(x[0] * x[2], 1 << 29);
  q[1] = (x[1] + x[3]) * (1 << 14);
  q[2] = FxWrapAdd(x[1] * x[3], 1 << 29);
  for (int i = 2; i <= 4; ++i) {
    const int32_t y = x[2 * i];
    const int32_t z = x[2 * i + 1];
    p[i + 1] = FxWrapAdd(LspProduct(p[i], y), p[i - 1]);
    q[i + 1] = FxWrapAdd(LspProduct(q[i], z), q[i - 1]);
    for (int j = i; j >= 2; --j) {
      p[j] = FxWrapAdd(FxWrapAdd(p[j] >> 1, p[j - 2] >> 1), LspProduct(p[j - 1], y));
      q[j] = FxWrapAdd(FxWrapAdd(q[j] >> 1, q[j - 2] >> 1), LspProduct(q[j - 1], z));
    }
    p[1] = FxWrapAdd(p[1], y * (1 << (16 - i))) >> 1;
    q[1] = FxWrapAdd(q[1], z * (1 << (16 - i))) >> 1;
    p[0] >>= 1;
    q[0] >>= 1;
  }
  for (int k = 0; k < 5; ++k) {
    const int32_t f = FxWrapAdd(p[k], p[k + 1]);
    const int32_t g = FxWrapAdd(q[k + 1], -q[k]);
    lpc[k] = FxLow16(-(FxWrapAdd(FxWrapAdd(f, g), 0x1000) >> 13));
    lpc[9 - k] = FxLow16(-(FxWrapAdd(FxWrapAdd(f, -g), 0x1000) >> 13));
  }
  return EngineOk;
}

// ---------------------------------------------------------------------------
// Adaptive codebook and pitch post-filter.

// The lagged excitation: the two samples before the lag's period, then the
// period repeated where the lag is shorter than the subframe.
static inline void G723BuildLaggedExcitationBody(const int16_t * hist, int16_t * v, int32_t lag)
{
  v[0] = hist[143 - lag];
  v[1] = hist[144 - lag];
  for (int32_t i = 0; i < 62; ++i)
    v[2 + i] = hist[145 - lag + i % lag];
}

// out[n] = sum of v[n + k] gains[k] (Q14 gains) brought back to the
// excitation's scale, rounded and saturated.
static inline void G723FiveTapStep(const int16_t * gains, const int16_t * v, int16_t * out)
{
  for (int32_t n = 0; n < G723SubframeLength; ++n) {
    int32_t a = 0;
    for (int k = 0; k < 5; ++k)
      a = FxWrapAdd(a, v[n + k] * gains[k]);
    out[n] = a > 0x1FFFFFFF ? INT16_MAX : a < -0x20000000 ? INT16_MIN : FxRoundHigh(a * 4);
  }
}

static inline int32_t G723DecodeAdaptiveCodebookBody(int32_t lag, int32_t lagIndex, int32_t gainIndex,
                                                     const int16_t * hist, int16_t * out, int32_t rateCode)
{
  if (!hist || !out)
    return EngineNullPointer;
  if (lagIndex < 0 || lagIndex > 3 || lag < G723PitchMin || lag + lagIndex > 146 || gainIndex < 0 ||
      gainIndex >= G723PitchGain170Entries)
    return EngineBadPitchLag;
  if (rateCode != G723RateCode53 && rateCode != G723RateCode63)
    return EngineBadCode;
  const int small = rateCode == G723RateCode63 && lag < 58;
  if (small && gainIndex >= G723PitchGain85Entries)
    return EngineBadPitchLag;
  const int16_t * gains = G723PitchGainTables[small ? 0 : 1] + G723PitchGainEntryValues * gainIndex;
  int16_t v[64];
  G723BuildLaggedExcitationBody(hist, v, lag + lagIndex - 1);
  G723FiveTapStep(gains, v, out);
  return EngineOk;
}

static inline int32_t G723PitchPostfilterParamsBody(int32_t lag, const int16_t * frame, int16_t * indexOut,
                                                    int16_t * gainOut, int16_t * scaleOut, int32_t subframe,
                                                    int32_t rateCode)
{
  if (!frame || !indexOut || !gainOut || !scaleOut)
    return EngineNullPointer;
  if ((rateCode != G723RateCode53 && rateCode != G723RateCode63) || subframe < 0 || subframe > 3 ||
      lag < G723PitchMin || lag > G723PitchMax)
    return EngineBadCode;
  *indexOut = 0;
  *gainOut = 0;
  *scaleOut = INT16_MAX;
  const int32_t weight = G723PostfilterPitchWeight[rateCode == G723RateCode63 ? 0 : 1];
  const int32_t l = lag > 142 ? 142 : lag;
  const int16_t * sub = frame + G723SubframeLength * subframe;
  int32_t maxB, lagB, maxF = 0, lagF = 0;
  MaxCrossCorrLagBody(sub, G723SubframeLength, l - 3, l + 3, &maxB, &lagB, -1);
  const int32_t backward = maxB > 0 ? -lagB : 0;
  int32_t forward = 0;
  const int32_t hiF = l + 3 < 180 - 60 * subframe ? l + 3 : 180 - 60 * subframe;
  if (hiF >= l - 3) {
    MaxCrossCorrLagBody(sub, G723SubframeLength, l - 3, hiF, &maxF, &lagF, 1);
    forward = maxF > 0 ? lagF : 0;
  }
  if (!backward && !forward)
    return EngineOk;
  int32_t e[5] = { 0, 0, 0, 0, 0 }; // e0, cB, eB, cF, eF
  EnergyScaledI16Body(sub, G723SubframeLength, 0, &e[0]);
  if (backward) {
    e[1] = maxB >> 1;
    EnergyScaledI16Body(sub + backward, G723SubframeLength, 0, &e[2]);
  }
  if (forward) {
    e[3] = maxF >> 1;
    EnergyScaledI16Body(sub + forward, G723SubframeLength, 0, &e[4]);
  }
  int32_t peak = 0;
  for (int i = 0; i < 5; ++i)
    if (e[i] > peak)
      peak = e[i];
  const int32_t n = FxNorm(peak);
  int32_t s[5];
  for (int i = 0; i < 5; ++i)
    s[i] = (int16_t)(FxWrapMul(e[i], 1 << n) >> 16);
  int useBackward = !forward;
  if (backward && forward) {
    const int32_t p = ((s[1] * s[1] + 0x4000) >> 15) * s[4];
    const int32_t q = ((s[3] * s[3] + 0x4000) >> 15) * s[2];
    useBackward = p > q;
  }
  const int32_t c = useBackward ? s[1] : s[3];
  const int32_t en = useBackward ? s[2] : s[4];
  const int32_t idx = useBackward ? backward : forward;
  *indexOut = (int16_t)idx;
  if (c * c <= (s[0] * en) >> 2)
    return EngineOk;
  int32_t g = weight;
  if (c < en) {
    const int32_t q = en <= 0 ? INT16_MAX : (int16_t)((c << 15) / en);
    g = (int16_t)((q * weight) >> 15);
  }
  const int32_t gg = (int16_t)((g * g) >> 15);
  const int32_t t = (int16_t)(((int64_t)s[0] * 32768 + 2 * c * g + en * gg + 0x8000) >> 16);
  int32_t ratio = INT16_MAX;
  if (s[0] < 2 * t)
    ratio = t > 0 ? (s[0] << 14) / t : INT16_MAX;
  const int32_t r = FxSqrtBits((int64_t)ratio << 15);
  *scaleOut = (int16_t)r;
  *gainOut = (int16_t)((g * r) >> 15);
  return EngineOk;
}

// ---------------------------------------------------------------------------
// Synthesis and formant post-filter.

// 1/A(z) from src into dst (they may be one vector): with a memory the
// outputs saturate and the answer is non-zero when one did; without, the
// history is zero and the outputs wrap.
static inline int32_t G723SynthesisStep(const int16_t * coeffs, const int16_t * src, const int16_t * memory,
                                        int16_t * dst, int32_t count, int32_t shift)
{
  const int32_t round = 1 << (shift - 1);
  int32_t saturated = 0;
  for (int32_t n = 0; n < count; ++n) {
    int32_t acc = coeffs[0] * src[n];
    for (int32_t k = 1; k <= G723LpcOrder; ++k) {
      const int32_t past = n - k >= 0 ? dst[n - k] : memory ? memory[G723LpcOrder + n - k] : 0;
      acc = FxWrapAdd(acc, -(coeffs[k] * past));
    }
    const int32_t v = FxWrapAdd(acc, round) >> shift;
    if (!memory) {
      dst[n] = FxLow16(v);
    } else {
      dst[n] = FxSat16(v);
      saturated |= dst[n] != v;
    }
  }
  return saturated;
}

static inline int32_t G723SynthesisFilterBody(const int16_t * coeffs, int16_t * signal, int32_t count, int32_t shift,
                                              const int16_t * memory)
{
  if (!coeffs || !signal)
    return EngineNullPointer;
  if (count <= 0)
    return EngineBadLength;
  if (shift != 12 && shift != 13)
    return EngineBadScale;
  return G723SynthesisStep(coeffs, signal, memory, signal, count, shift) ? (int32_t)EngineUnstableFilter
                                                                           : (int32_t)EngineOk;
}

// The formant post-filter's pole-zero part over the staged inputs (ten
// history samples, then the sixty new ones): 32-bit outputs with 16
// fraction bits, the 16-bit outputs fed back and kept in the memory.
static inline void G723PoleZeroWideStep(const int16_t * coeffs, const int16_t * x, int32_t * wide, int16_t * memory)
{
  int16_t y[G723LpcOrder + G723SubframeLength];
  for (int j = 0; j < G723LpcOrder; ++j)
    y[j] = memory[G723LpcOrder + j];
  for (int n = 0; n < G723SubframeLength; ++n) {
    const int t = G723LpcOrder + n;
    int32_t acc = x[t] * 8192;
    for (int j = 1; j <= G723LpcOrder; ++j) {
      acc = FxWrapAdd(acc, -(coeffs[j - 1] * x[t - j]));
      acc = FxWrapAdd(acc, coeffs[G723LpcOrder + j - 1] * y[t - j]);
    }
    if (acc > 0x0FFFFFFF) {
      wide[n] = INT32_MAX;
      y[t] = INT16_MAX;
    } else if (acc < -0x10000000) {
      wide[n] = INT32_MIN;
      y[t] = INT16_MIN;
    } else {
      wide[n] = acc * 8;
      y[t] = FxSat16((acc + 4096) >> 13);
    }
  }
  for (int j = 0; j < G723LpcOrder; ++j) {
    memory[j] = x[G723SubframeLength + j];
    memory[G723LpcOrder + j] = y[G723SubframeLength + j];
  }
}

// The memory's ten inputs, then the sixty of the subframe.
static inline void G723StageInputs(const int16_t * memory, const int16_t * input, int16_t * staged)
{
  for (int j = 0; j < G723LpcOrder; ++j)
    staged[j] = memory[j];
  for (int n = 0; n < G723SubframeLength; ++n)
    staged[G723LpcOrder + n] = input[n];
}

static inline void G723PoleZeroWideDirect(const int16_t * coeffs, const int16_t * input, int32_t * wide,
                                          int16_t * memory)
{
  int16_t x[G723LpcOrder + G723SubframeLength];
  G723StageInputs(memory, input, x);
  G723PoleZeroWideStep(coeffs, x, wide, memory);
}

static inline int32_t G723PoleZeroFilter60WideBody(const int16_t * coeffs, const int16_t * input, int32_t * wide,
                                                   int16_t * memory)
{
  if (!coeffs || !input || !wide || !memory)
    return EngineNullPointer;
  G723PoleZeroWideDirect(coeffs, input, wide, memory);
  return EngineOk;
}

// output[n] = sat((input[n + 1] + 2 k round16(input[n]) + 2^15) >> 16).
static inline void G723TiltStep(int32_t k, const int32_t * input, int16_t * output)
{
  const int32_t tilt = (int16_t)k;
  for (int n = 0; n < G723SubframeLength; ++n) {
    const int32_t p = input[n];
    const int32_t t = p > 2147450879 ? INT16_MAX : (p + 32768) >> 16;
    output[n] = FxSat16(((int64_t)input[n + 1] + t * 2 * tilt + 32768) >> 16);
  }
}

static inline int32_t G723TiltCompensationBody(int32_t k, const int32_t * input, int16_t * output)
{
  if (!input || !output)
    return EngineNullPointer;
  G723TiltStep(k, input, output);
  return EngineOk;
}

// The gain moved a sixteenth of the way to the target per sample (a =
// target + 8 carries the rounding), each sample scaled by 17/16 of it.
static inline void G723GainScaleStep(int32_t a, int16_t * speech, int16_t * gainState)
{
  int32_t g = *gainState;
  for (int n = 0; n < G723SubframeLength; ++n) {
    g = FxLow16((15 * g + a) >> 4);
    const int32_t f = FxLow16(g + (g >> 4));
    speech[n] = FxSat16((f * speech[n] + 1024) >> 11);
  }
  *gainState = (int16_t)g;
}

static inline int32_t G723PostfilterGainScaleBody(int32_t energyIn, int16_t * speech, int16_t * gainState)
{
  if (!speech || !gainState)
    return EngineNullPointer;
  if (energyIn < 0)
    return G723NegativeEnergy;
  int32_t energy;
  EnergyScaledI16Body(speech, G723SubframeLength, 2, &energy);
  const int32_t energy2 = energy > 0x3FFFFFFF ? INT32_MAX : 2 * energy;
  int32_t target = 4096;
  if (energy2 != 0 && energyIn != 0) {
    const int32_t s1 = FxNorm(energy2);
    const int32_t s2 = FxNorm(energyIn);
    const int32_t a = energy2 << s1;
    const int32_t b = energyIn << s2;
    const int32_t q = FxLow16((b >> 2) / (a >> 16));
    const int32_t excess = s2 - s1 + 5 > 0 ? s2 - s1 + 5 : 0;
    // Beyond a shift of 15 the ratio would need a negative shift: the gain
    // then stays at its floor.
    const int32_t v = excess > 15 ? 0 : q << (15 - excess);
    target = FxSqrtBits(v);
  }
  G723GainScaleStep(target + 8, speech, gainState);
  return EngineOk;
}
