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

static inline void G723BuildLaggedExcitationBody(const int16_t * hist, int16_t * v, int32_t lag)
{
  v[0] = hist[143 - lag];
  v[1] = hist[144 - lag];
  for (int32_t i = 0; i < 62; ++i)
    v[2 + i] = hist[145 - lag + i % lag];
}

// The exact sum of a[i] b[i], saturated to 32 bits.
static inline int32_t DotSat32(const int16_t * a, const int16_t * b, int32_t len)
{
  int64_t s = 0;
  for (int32_t i = 0; i < len; ++i)
    s += a[i] * b[i];
  return FxSat32(s);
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
  int16_t rows[5][G723AcbRow] = { { 0 } };
  int16_t v[64];
  for (int32_t j = 0; j < count; ++j) {
    G723BuildLaggedExcitationBody(hist, v, lag - 1 + j);
    for (int32_t n = 0; n < G723SubframeLength; ++n) {
      int32_t s = 0;
      for (int32_t k = 0; k <= n; ++k)
        s = FxWrapAdd(s, impulse[n - k] * v[4 + k]);
      rows[4][n] = FxLow16(FxWrapAdd(s, 0x4000) >> 15);
    }
    for (int32_t r = 3; r >= 0; --r) {
      rows[r][0] = (int16_t)((v[r] * 8192 + 0x4000) >> 15);
      for (int32_t n = 1; n < G723SubframeLength; ++n)
        rows[r][n] = FxLow16(rows[r + 1][n - 1] + ((impulse[n] * v[r] + 0x4000) >> 15));
    }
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

// Normalised autocorrelation of the halved impulse response at the even
// lags, and its normalisation exponent.
static inline int32_t G723MpMlqEstimateGainBody(const int16_t * x, int16_t * out)
{
  int32_t e = 0;
  EnergyScaledI16Body(x, G723SubframeLength, 0, &e);
  if (e > 0x3FFFFFFF)
    e = 0x3FFFFFFF;
  e *= 2;
  const int32_t exp = FxNorm(e);
  out[0] = FxRoundHigh(e << exp);
  for (int32_t k = 1; k < G723GridSlots; ++k) {
    int64_t s = 0;
    for (int32_t i = 0; i < G723SubframeLength - 2 * k; ++i)
      s += x[i] * x[i + 2 * k];
    const int64_t v = s * ((int64_t)1 << (exp + 1));
    out[k] = v >= 0x7FFF7FFF ? INT16_MAX : (int16_t)(((uint32_t)v + 0x8000u) >> 16);
  }
  return exp;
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
  const int32_t shift = 3 - s;
  for (int32_t i = 0; i < G723SubframeLength; ++i) {
    int32_t acc = 0;
    for (int32_t j = 0; j < G723SubframeLength - i; ++j)
      acc = FxWrapAdd(acc, t[i + j] * h[j]);
    c[i] = shift >= 0 ? acc >> (shift & 31) : FxWrapShiftLeft(acc, -shift);
  }
  *improved = 0;
  for (int32_t grid = 0; grid < 2; ++grid) {
    int32_t g[G723GridSlots];
    int32_t p0 = grid, peak = INT32_MIN;
    for (int32_t k = 0; k < G723GridSlots; ++k) {
      g[k] = c[grid + 2 * k];
      const int32_t mag = g[k] == INT32_MIN ? INT32_MIN : g[k] < 0 ? -g[k] : g[k];
      if (mag >= peak) {
        peak = mag;
        p0 = grid + 2 * k;
      }
    }
    int32_t level = 22;
    int64_t bestDistance = INT64_MAX;
    for (int32_t i = 22; i >= 2; --i) {
      int64_t d = 2 * (int64_t)r[0] * G723PulseGainTable[i] - peak;
      d = d < 0 ? -d : d;
      if (d < bestDistance) {
        bestDistance = d;
        level = i;
      }
    }
    --level;
    for (int32_t n = 0; n < 4; ++n) {
      const int32_t v = level - 1 + n;
      const int32_t a = G723PulseGainTable[v];
      int32_t w[G723GridSlots];
      uint8_t used[G723GridSlots] = { 0 };
      int16_t slot[G723MaxPulses], amp[G723MaxPulses], pos[G723MaxPulses];
      for (int32_t k = 0; k < G723GridSlots; ++k)
        w[k] = g[k];
      slot[0] = (int16_t)((p0 - grid) / 2);
      amp[0] = (int16_t)(w[slot[0]] < 0 ? -a : a);
      used[slot[0]] = 1;
      for (int32_t i = 1; i < count; ++i) {
        const int32_t q = slot[i - 1];
        const int32_t step = -2 * amp[i - 1];
        int32_t bestSlot = -1, bestMag = INT32_MIN;
        for (int32_t j = 0; j < G723GridSlots; ++j) {
          if (used[j])
            continue;
          w[j] = FxWrapAdd(w[j], step * r[j > q ? j - q : q - j]);
          const int32_t mag = Mag32(w[j]);
          if (mag > bestMag) {
            bestMag = mag;
            bestSlot = j;
          }
        }
        slot[i] = (int16_t)bestSlot;
        amp[i] = (int16_t)(w[bestSlot] >= 0 ? a : -a);
        used[bestSlot] = 1;
      }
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
