// The G.723.1 encoder's codebook searches, written once: the closed-loop
// adaptive-codebook search and the 6.3 kbit/s multipulse search. Every
// processor copy is one of these bodies built at the copy's level.
#pragma once

#include "codec-engine/core/status.h"
#include "codec-engine/g723/analysis_bodies.h"
#include "codec-engine/g723/coder_tables.h"
#include "codec-engine/g723/fixed_point.h"
#include "codec-engine/g723/speech_bodies.h"
#include "codec-engine/g723/speech_status.h"

#include <stdint.h>

enum
{
  G723AcbTerms = 20,       // five target correlations, five energies, ten cross terms
  G723AcbRow = 64,         // a filtered row: 60 values and four zeros
  G723AcbMaxCandidates = 4
};

// ---------------------------------------------------------------------------
// Adaptive codebook.

// The exact sum of a[i] b[i], saturated to 32 bits.
static inline int32_t DotSat32(const int16_t * a, const int16_t * b, int32_t len)
{
  int64_t s = 0;
  for (int32_t i = 0; i < len; ++i)
    s += a[i] * b[i];
  return FxSat32(s);
}

// The five rows of a lagged excitation u filtered by the impulse response:
// row 4 the convolution with u[4 ..], each row above from the one below it
// by one sample's shift plus the response times u[r], that addition
// saturated; values 60..63 zero.
static inline void G723FilterRows(const int16_t * impulse, const int16_t * u, int16_t (*rows)[G723AcbRow])
{
  for (int32_t n = 0; n < G723SubframeLength; ++n) {
    int32_t s = 0;
    for (int32_t k = 0; k <= n; ++k)
      s = FxWrapAdd(s, impulse[n - k] * u[4 + k]);
    rows[4][n] = FxLow16(FxWrapAdd(s, 0x4000) >> 15);
  }
  for (int32_t r = 3; r >= 0; --r) {
    rows[r][0] = (int16_t)((u[r] * 8192 + 0x4000) >> 15);
    for (int32_t n = 1; n < G723SubframeLength; ++n)
      rows[r][n] = FxSat16(rows[r + 1][n - 1] + ((impulse[n] * u[r] + 0x4000) >> 15));
  }
  for (int32_t r = 0; r < 5; ++r)
    for (int32_t n = G723SubframeLength; n < G723AcbRow; ++n)
      rows[r][n] = 0;
}

// The twenty correlation terms of each candidate lag (lag - 1 + j), all
// candidates normalised to 16 bits with one shift.
static inline void G723AdaptiveCodebookCorrelateBody(const int16_t * target, const int16_t * impulse,
                                                     const int16_t * hist, int32_t lag, int32_t subframe,
                                                     int16_t * terms)
{
  static const int8_t pairs[10][2] = { { 0, 1 }, { 0, 2 }, { 1, 2 }, { 0, 3 }, { 1, 3 },
                                       { 2, 3 }, { 0, 4 }, { 1, 4 }, { 2, 4 }, { 3, 4 } };
  const int32_t count = subframe & 1 ? 4 : 3;
  int32_t wide[G723AcbMaxCandidates * G723AcbTerms];
  int16_t rows[5][G723AcbRow];
  int16_t v[64];
  for (int32_t j = 0; j < count; ++j) {
    G723BuildLaggedExcitationBody(hist, v, lag - 1 + j);
    G723FilterRows(impulse, v, rows);
    int32_t * t = wide + j * G723AcbTerms;
    for (int32_t r = 0; r < 5; ++r) {
      int32_t c = 0;
      for (int32_t n = 0; n < G723SubframeLength; ++n)
        c = FxWrapAdd(c, rows[r][n] * target[n]);
      t[r] = c;
      EnergyScaledI16Body(rows[r], G723AcbRow, 0, &t[5 + r]);
    }
    for (int32_t p = 0; p < 10; ++p)
      t[10 + p] = FxDouble(DotSat32(rows[pairs[p][0]], rows[pairs[p][1]], G723AcbRow));
  }
  for (int32_t i = 0; i < count * G723AcbTerms; ++i)
    wide[i] = FxDouble(wide[i]);
  NormalizeI32ToI16Body(wide, terms, count * G723AcbTerms);
}

static inline int32_t G723AdaptiveCodebookSearchBody(int32_t lag, const int16_t * target, const int16_t * impulse,
                                                     const int16_t * hist, const int32_t * errZones,
                                                     int16_t * lagIndexOut, int16_t * gainIndexOut,
                                                     int32_t subframe, int32_t toneFlag, int32_t rateCode)
{
  if (!target || !impulse || !hist || !errZones || !lagIndexOut || !gainIndexOut)
    return EngineNullPointer;
  lag = (int16_t)lag;
  subframe = (int16_t)subframe;
  const int32_t odd = subframe & 1;
  if (lag < G723PitchMin || lag > 142 - odd || subframe < 0 || subframe > 4)
    return EngineBadCode;
  if (rateCode != G723RateCode53 && rateCode != G723RateCode63)
    return EngineBadCode;
  const int32_t count = odd ? 4 : 3;
  int16_t terms[G723AcbMaxCandidates * G723AcbTerms];
  G723AdaptiveCodebookCorrelateBody(target, impulse, hist, lag, subframe, terms);

  const int32_t hi = ((lag + 3 + odd) * 1092) >> 15;
  const int32_t lo = ((lag - 62 > 1 ? lag - 62 : 1) * 1092) >> 15;
  int32_t m = -1;
  for (int32_t z = hi; z >= lo; --z)
    if (errZones[z] > m)
      m = errZones[z];
  int32_t count85 = 51, count170 = 93;
  if (m <= 0x40000000 && (int16_t)toneFlag >= 0) {
    const int32_t t = (0x40000000 - m) >> 23;
    count85 = 51 + 4 * t < G723PitchGain85Entries ? 51 + 4 * t : G723PitchGain85Entries;
    count170 = 93 + 8 * t < G723PitchGain170Entries ? 93 + 8 * t : G723PitchGain170Entries;
  }

  int32_t counts[G723AcbMaxCandidates];
  int32_t best = INT32_MIN, bestIndex = 0, offset = 0;
  for (int32_t j = 0; j < count; ++j) {
    int32_t large = 1;
    if (rateCode == G723RateCode63) {
      const int32_t u = lag + odd - 59;
      large = u >= 0 || (!odd && u + j >= 0);
    }
    const int16_t * table = G723PitchGainTables[large];
    counts[j] = large ? count170 : count85;
    for (int32_t i = 0; i < counts[j]; ++i) {
      const int32_t s = DotSat32(table + i * G723PitchGainEntryValues, terms + j * G723AcbTerms, G723AcbTerms);
      if (s > best) {
        best = s;
        bestIndex = offset + i;
      }
    }
    offset += counts[j];
  }
  if (best <= 0) {
    *lagIndexOut = 1;
    *gainIndexOut = 0;
    return EngineOk;
  }
  int32_t j = 0;
  while (j < count && bestIndex >= counts[j])
    bestIndex -= counts[j++];
  *lagIndexOut = (int16_t)j;
  *gainIndexOut = (int16_t)bestIndex;
  return EngineOk;
}

// ---------------------------------------------------------------------------
// Multipulse search (6.3 kbit/s).

enum
{
  G723GridSlots = 30
};

// out[k - 1] = the rounded upper half of (sum of x[i] x[i + k step] over i
// < n - k step) << shift, for k = 1 .. count, saturated to 16 bits.
static inline void G723LagTermsRounded(const int16_t * x, int32_t n, int32_t step, int16_t * out, int32_t count,
                                       int32_t shift)
{
  for (int32_t k = 1; k <= count; ++k) {
    int64_t s = 0;
    for (int32_t i = 0; i < n - k * step; ++i)
      s += x[i] * x[i + k * step];
    const int64_t v = FxShiftSat64(s, shift);
    out[k - 1] = FxSat16((v >= 0x7FFF7FFF ? v : v + 0x8000) >> 16);
  }
}

// The normalised energy of x (n values, clipped to 2^30 - 1 and doubled) in
// corr[0], the lag terms at step, 2 step, .. in corr[1 .. count - 1] with one
// more left shift; answers the normalisation exponent.
static inline int32_t G723MpMlqGainTerms(const int16_t * x, int32_t n, int32_t step, int16_t * corr, int32_t count)
{
  int32_t e = 0;
  EnergyScaledI16Body(x, n, 0, &e);
  if (e > 0x3FFFFFFF)
    e = 0x3FFFFFFF;
  e *= 2;
  const int32_t exp = FxNorm(e);
  corr[0] = FxRoundHigh(e << exp);
  G723LagTermsRounded(x, n, step, corr + 1, count - 1, exp + 1);
  return exp;
}

// Normalised autocorrelation of the halved impulse response at the even
// lags, and its normalisation exponent.
static inline int32_t G723MpMlqEstimateGainBody(const int16_t * x, int16_t * out)
{
  return G723MpMlqGainTerms(x, G723SubframeLength, 2, out, G723GridSlots);
}

// out[i] = (sum of h[j] t[i + j] over j < n - i) shifted right by shift, or
// left by -shift (wrapping; 32 and more giving the sign or 0).
static inline void G723BackwardCorrelateStep(const int16_t * h, const int16_t * t, int32_t n, int32_t * out,
                                             int32_t shift)
{
  for (int32_t i = 0; i < n; ++i) {
    int32_t acc = 0;
    for (int32_t j = 0; j < n - i; ++j)
      acc = FxWrapAdd(acc, t[i + j] * h[j]);
    out[i] = shift >= 0 ? acc >> (shift > 31 ? 31 : shift) : FxWrapShiftLeft(acc, shift < -31 ? 32 : -shift);
  }
}

static inline int32_t Mag32(int32_t v)
{
  return v == INT32_MIN ? INT32_MAX : v < 0 ? -v : v;
}

// The score of a pulse list: the error reduction 2 t y - y y of its
// filtered form, summed as the search has always summed it.
static inline int32_t G723MpMlqScoreBody(const int16_t * h, const int16_t * t, const int16_t * pos,
                                         const int16_t * amp, int32_t count)
{
  int64_t e = 0;
  for (int32_t l = 0; l < G723SubframeLength; ++l) {
    int32_t s = 0;
    for (int32_t m = 0; m < count; ++m)
      if (pos[m] <= l)
        s = FxWrapAdd(s, amp[m] * h[l - pos[m]]);
    const int32_t y = s >> 13;
    e += FxWrapMul(2 * t[l], y);
    if (e > INT32_MAX)
      e = INT32_MAX;
    e -= FxWrapMul(y, y);
  }
  return (int32_t)(uint32_t)(uint64_t)e;
}

// The grid's backward correlations err[grid + 2q] copied to wrk; *pos0 the
// position of the largest magnitude (the last of equals, -2^31 never
// winning), *level the gain level nearest to it, minus one (1 .. 21).
static inline void G723MpMlqMaxPulseStep(const int32_t * err, int32_t * wrk, int32_t grid, int32_t c0, int16_t * pos0,
                                         int16_t * level)
{
  int32_t peak = 0, p0 = grid;
  for (int32_t k = 0; k < G723GridSlots; ++k) {
    wrk[k] = err[grid + 2 * k];
    const int32_t mag = wrk[k] == INT32_MIN ? INT32_MIN : wrk[k] < 0 ? -wrk[k] : wrk[k];
    if (mag >= peak) {
      peak = mag;
      p0 = grid + 2 * k;
    }
  }
  const int64_t c = (int16_t)c0;
  int32_t best = 22;
  int64_t bestDistance = INT32_MAX;
  for (int32_t i = 22; i >= 2; --i) {
    int64_t d = 2 * c * G723PulseGainTable[i] - peak;
    d = d < 0 ? -d : d;
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  *pos0 = (int16_t)p0;
  *level = (int16_t)(best - 1);
}

// Pulses 1 .. count - 1 of a candidate whose first lies at slot[0]: each
// pulse of amplitude a adds -2a corr[|l - b|] to the free working values
// (wrapping), and the next goes to the free slot of the largest magnitude
// (the first of equals, -2^31 counting as 2^31 - 1); free[] holds -1 for a
// free slot and becomes 0 for each one taken.
static inline void G723MpMlqPlaceStep(const int16_t * corr, int32_t * free, int32_t * w, int16_t * amp, int16_t * slot,
                                      int32_t gain, int32_t count)
{
  const int16_t a = FxLow16(gain);
  amp[0] = w[slot[0]] < 0 ? FxLow16(-a) : a;
  free[slot[0]] = 0;
  for (int32_t i = 1; i < count; ++i) {
    const int32_t q = slot[i - 1];
    const int32_t step = -2 * amp[i - 1];
    int32_t bestSlot = -1, bestMag = INT32_MIN;
    for (int32_t j = 0; j < G723GridSlots; ++j) {
      if (!free[j])
        continue;
      w[j] = FxWrapAdd(w[j], step * corr[j > q ? j - q : q - j]);
      const int32_t mag = Mag32(w[j]);
      if (mag > bestMag) {
        bestMag = mag;
        bestSlot = j;
      }
    }
    slot[i] = (int16_t)bestSlot;
    amp[i] = w[bestSlot] >= 0 ? a : FxLow16(-a);
    free[bestSlot] = 0;
  }
}

static inline void G723MpMlqFindPulsesBody(const int16_t * h, const int16_t * t, int16_t * positions,
                                           int16_t * amplitudes, int32_t * score, int16_t * gridOut,
                                           int16_t * gainIndex, int32_t count, int32_t * improved)
{
  int16_t half[G723SubframeLength];
  int16_t r[G723GridSlots];
  int32_t c[G723SubframeLength];
  for (int32_t i = 0; i < G723SubframeLength; ++i)
    half[i] = (int16_t)(h[i] >> 1);
  const int32_t s = G723MpMlqEstimateGainBody(half, r);
  G723BackwardCorrelateStep(h, t, G723SubframeLength, c, 3 - s);
  *improved = 0;
  for (int32_t grid = 0; grid < 2; ++grid) {
    int32_t g[G723GridSlots];
    int16_t p0, level;
    G723MpMlqMaxPulseStep(c, g, grid, r[0], &p0, &level);
    for (int32_t n = 0; n < 4; ++n) {
      const int32_t v = level - 1 + n;
      int32_t w[G723GridSlots], free[G723GridSlots];
      int16_t slot[G723MaxPulses], amp[G723MaxPulses], pos[G723MaxPulses];
      for (int32_t k = 0; k < G723GridSlots; ++k) {
        w[k] = g[k];
        free[k] = -1;
      }
      slot[0] = (int16_t)((p0 - grid) / 2);
      G723MpMlqPlaceStep(r, free, w, amp, slot, G723PulseGainTable[v], count);
      for (int32_t i = 0; i < count; ++i)
        pos[i] = (int16_t)(2 * slot[i] + grid);
      const int32_t sc = G723MpMlqScoreBody(h, t, pos, amp, count);
      if (sc > *score) {
        *score = sc;
        *gridOut = (int16_t)grid;
        *gainIndex = (int16_t)v;
        *improved = 1;
        for (int32_t i = 0; i < count; ++i) {
          positions[i] = pos[i];
          amplitudes[i] = amp[i];
        }
      }
    }
  }
}

// dst[L .. 59] += src[0 .. 59 - L] for L = lag, 2 lag, ... below 60, saturating.
static inline void G723PulseTrainAdd(const int16_t * src, int16_t * dst, int32_t lag)
{
  for (int32_t l = lag; l < G723SubframeLength; l += lag)
    for (int32_t i = l; i < G723SubframeLength; ++i)
      dst[i] = FxSat16(dst[i] + src[i - l]);
}

static inline int32_t G723MpMlqSearchBody(int32_t lag, const int16_t * h, const int16_t * x, int16_t * v,
                                          int16_t * grid, int16_t * train, int16_t * gainIndex, uint16_t * signs,
                                          int32_t * positionCode, int32_t sf)
{
  if (!h || !x || !v || !grid || !train || !gainIndex || !signs || !positionCode)
    return EngineNullPointer;
  lag = (int16_t)lag;
  sf = (int16_t)sf;
  if (lag < G723PitchMin || lag > G723PitchMax || sf < 0 || sf > 3)
    return EngineBadCode;
  const int32_t count = G723MpMlqPulseCounts[sf];
  int16_t target[G723SubframeLength];
  for (int32_t i = 0; i < G723SubframeLength; ++i)
    target[i] = x[i];
  int16_t positions[G723MaxPulses], amplitudes[G723MaxPulses];
  int32_t score = INT32_MIN, improved;
  int16_t bestGrid = 0, bestGain = 0;
  G723MpMlqFindPulsesBody(h, target, positions, amplitudes, &score, &bestGrid, &bestGain, count, &improved);
  int16_t isTrain = 0;
  if (lag < 58) {
    int16_t ht[G723SubframeLength];
    for (int32_t i = 0; i < G723SubframeLength; ++i)
      ht[i] = h[i];
    G723PulseTrainAdd(h, ht, lag);
    G723MpMlqFindPulsesBody(ht, target, positions, amplitudes, &score, &bestGrid, &bestGain, count, &improved);
    isTrain = (int16_t)improved;
  }
  for (int32_t i = 0; i < G723SubframeLength; ++i)
    v[i] = 0;
  for (int32_t i = 0; i < count; ++i)
    v[positions[i]] = amplitudes[i];
  int32_t k = G723MaxPulses - count;
  uint16_t bits = 0;
  int32_t code = 0;
  for (int32_t j = 0; j < G723GridSlots; ++j) {
    const int16_t p = v[bestGrid + 2 * j];
    if (p != 0) {
      bits = (uint16_t)((bits << 1) + (p < 0 ? 1 : 0));
      if (k == G723MaxPulses - 1)
        break;
      ++k;
    } else {
      code += G723CombinatorialTable[k][j];
    }
  }
  if (isTrain) {
    int16_t pulses[G723SubframeLength];
    for (int32_t i = 0; i < G723SubframeLength; ++i)
      pulses[i] = v[i];
    G723PulseTrainAdd(pulses, v, lag);
  }
  *grid = bestGrid;
  *train = isTrain;
  *gainIndex = bestGain;
  *signs = bits;
  *positionCode = code;
  return EngineOk;
}
