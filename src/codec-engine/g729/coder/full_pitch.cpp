/*
 * Computes three encoder analyses: the adaptive perceptual weighting factors, the open-loop pitch
 * estimate and the closed-loop fractional pitch search. G729WeightingGammas keeps the frame's
 * log-area ratios and a flat-spectrum flag in the state, so it must run once per frame, in frame
 * order. G729PitchSearch takes the normalised correlations from G729NormCorr and picks an integer
 * lag. It refines the lag with G729InterpolCorr and then builds the adaptive vector in exc.
 * G729OpenLoopPitchFull scores three lag ranges by normalised correlation and prefers the shorter
 * ranges.
 */
#include "codec-engine/g729/coder/full_pitch.h"

#include "codec-engine/g729/adaptive_codebook/adaptive_codebook.h"
#include "codec-engine/g729/best_lag/best_lag.h"
#include "codec-engine/g729/pitch_correlation/pitch_correlation.h"
#include "codec-engine/primitives/correlation.h"

#include <math.h>

namespace {

// The 1/3-resolution filter of the correlation, from its Q15 form.
constexpr float Tap(int32_t q15)
{
  return static_cast<float>(q15) / 32768.0f;
}

// G729InterpolCorr reads this table at fraction + 3i and 3 - fraction + 3i, with fraction 0..2 and
// i 0..3, so indices 0..12 are all reached.
const float correlationFilter[13] = { Tap(29519), Tap(24906), Tap(13896), Tap(2755), Tap(-3459), Tap(-3969), Tap(-1561),
                                      Tap(534),   Tap(1023),  Tap(516),   Tap(0),    Tap(-194),  Tap(0) };

double Dot(const float * a, const float * b, int32_t n)
{
  double s = 0.0;
  for (int32_t i = 0; i < n; ++i)
    s += static_cast<double>(a[i]) * b[i];
  return s;
}

// The best lag of a range by correlation over the lagged segment's energy.
int32_t BestNormalised(const float * wsp, int32_t minLag, int32_t maxLag, float * value)
{
  float max = 0.0f;
  int32_t lag = minLag;
  // The upper bound is passed as maxLag + 1, matching the exclusive end used for lag - 1 .. lag +
  // 1 elsewhere.
  G729BestLagAutoCorr(wsp, 80, minLag, maxLag + 1, &max, &lag);
  *value = static_cast<float>(max / sqrt(Dot(wsp - lag, wsp - lag, 80) + 0.01));
  return lag;
}

float MinimumSpacing(const float * lsf)
{
  float d = lsf[1] - lsf[0];
  for (int32_t i = 1; i < 9; ++i)
    if (lsf[i + 1] - lsf[i] < d)
      d = lsf[i + 1] - lsf[i];
  return d;
}

} // namespace

extern "C" {

void G729WeightingGammas(G729EncoderState * s, const float * k, const float * lsf, float * gammas)
{
  float lar[2];
  for (int32_t j = 0; j < 2; ++j)
    lar[j] = static_cast<float>(log10((1.0 + k[j]) / (1.0 - k[j])));
  for (int32_t sub = 0; sub < 2; ++sub) {
    float l1 = lar[0], l2 = lar[1];
    // The first subframe uses the mean of the previous frame's and this frame's ratios; the second
    // uses this frame's alone.
    if (sub == 0) {
      l1 = 0.5f * (s->larMemory[0] + lar[0]);
      l2 = 0.5f * (s->larMemory[1] + lar[1]);
    }
    // Hysteresis: the flag is cleared only when l1 < -1.74 and l2 > 0.65, and set again when l1 >
    // -1.52 or l2 < 0.43, so values in between keep the last state.
    if (s->flatSpectrum) {
      if (l1 < -1.74f && l2 > 0.65f)
        s->flatSpectrum = 0;
    } else if (l1 > -1.52f || l2 < 0.43f) {
      s->flatSpectrum = 1;
    }
    float * g = gammas + 2 * sub;
    if (s->flatSpectrum) {
      g[0] = 0.94f;
      g[1] = 0.6f;
    } else {
      // A closer LSF pair gives a larger gamma2 before the clamp. A minimum spacing of 0.05 gives
      // 0.7; a spacing of 0.1 gives 0.4.
      const float gamma2 = 1.0f - 6.0f * MinimumSpacing(lsf + 10 * sub);
      g[0] = 0.98f;
      g[1] = gamma2 < 0.4f ? 0.4f : gamma2 > 0.7f ? 0.7f : gamma2;
    }
  }
  s->larMemory[0] = lar[0];
  s->larMemory[1] = lar[1];
}

int32_t G729OpenLoopPitchFull(const float * wsp)
{
  float reference = 0.0f, second = 0.0f, third = 0.0f;
  int32_t lag = BestNormalised(wsp, 80, 143, &reference);
  const int32_t lag2 = BestNormalised(wsp, 40, 79, &second);
  const int32_t lag3 = BestNormalised(wsp, 20, 39, &third);
  // Example: reference 0.5 and second 0.45 > 0.425, so lag2 wins. The third range is then compared
  // with 0.85 × 0.45 = 0.3825 rather than with the original reference.
  if (second > 0.85f * reference) {
    reference = second;
    lag = lag2;
  }
  if (third > 0.85f * reference)
    lag = lag3;
  return lag;
}

float G729InterpolCorr(const float * corr, int32_t fraction)
{
  // A negative fraction is moved to the previous integer lag: lag - 1/3 becomes (lag - 1) + 2/3.
  if (fraction < 0) {
    fraction += 3;
    --corr;
  }
  double s = 0.0;
  for (int32_t i = 0; i < 4; ++i)
    s += static_cast<double>(corr[-i]) * correlationFilter[fraction + 3 * i] +
         static_cast<double>(corr[1 + i]) * correlationFilter[3 - fraction + 3 * i];
  return static_cast<float>(s);
}

void G729PitchSearch(const float * x, const float * h, float * exc, int32_t tMin, int32_t tMax, int32_t subframe,
                     int32_t lowRate, int32_t * lag, int32_t * fraction)
{
  // The buffer has 4 values on each side of tMin..tMax, which G729InterpolCorr needs; at[tMin] is
  // corr[4].
  float corr[143 - 20 + 1 + 8 + 9];
  G729NormCorr(exc, x, h, tMin, tMax, corr);
  const float * at = corr + 4 - tMin;   // at[k] is lag k
  int32_t best = tMin;
  // With >=, a tie goes to the larger lag.
  for (int32_t k = tMin + 1; k <= tMax; ++k)
    if (at[k] >= at[best])
      best = k;
  int32_t f = 0;
  int32_t low = -2, high = 2;
  // In the first subframe, lags of 85 and above get no fraction search, so f stays 0.
  if (subframe == 0 && best >= 85) {
    low = high = 0;
  } else if (lowRate && subframe == 1) {
    if (best < tMin + 3 || best > tMin + 6)
      low = high = 0;
    else if (best == tMin + 3)
      low = 0;
    else if (best == tMin + 6)
      high = 0;
  }
  if (low < high) {
    float bestValue = G729InterpolCorr(at + best, low);
    f = low;
    for (int32_t i = low + 1; i <= high; ++i) {
      const float v = G729InterpolCorr(at + best, i);
      if (v > bestValue) {
        bestValue = v;
        f = i;
      }
    }
    // A fraction of ±2 is rewritten on the neighbouring lag, so the stored fraction stays in
    // -1..1: best - 2/3 becomes (best - 1) + 1/3.
    if (f == -2) {
      --best;
      f = 1;
    } else if (f == 2) {
      ++best;
      f = -1;
    }
  }
  *lag = best;
  *fraction = f;
  const int32_t vectorAt[2] = { best, f };
  G729AdaptiveCodebookVector(vectorAt, exc);
}

} // extern "C"
