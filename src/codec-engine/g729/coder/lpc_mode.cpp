/*
 * Chooses each 11.8 kbit/s frame's LPC mode, forward order 10 or backward order 30, by comparing
 * residual energies in quantised dB. It keeps a stationarity score, a run counter and mode
 * counters in the encoder state. G729SelectLpcMode first blends the backward filter toward the
 * previous one with G729BlendBackwardFilter. It then measures residuals, decides, and calls
 * CountMode and G729UpdateBackwardStat only for frames of 40 dB or more. Forward frames reset the
 * blend factor to 1.1, so the next backward frame starts fully on the previous filter. The music
 * detector smooths reflection coefficients, energy and pitch gain, and counts voiced and backward
 * frames over 64-frame periods into means.
 */
#include "codec-engine/g729/coder/lpc_mode.h"

#include "codec-engine/primitives/filter.h"

#include <math.h>
#include <string.h>

static_assert(sizeof(G729MusicDetector) <= G729MusicStateBytes, "music detector larger than its room");

namespace {

const int32_t FilterLength = G729BackwardOrder + 1;
const int32_t FrameSamples = 80;
const int32_t DetectorPeriod = 64;

// The residual of samples x[0..n-1] (history before x) through a filter.
void Residual(const float * a, int32_t order, const float * x, float * out, int32_t n)
{
  ConvolveF32(a, order + 1, x, n + order, out, n, order);
}

float SquaredDistance(const float * a, const float * b, int32_t n)
{
  float d = 0.0f;
  for (int32_t i = 0; i < n; ++i)
    d += (a[i] - b[i]) * (a[i] - b[i]);
  return d;
}

int32_t Clamp(int32_t v, int32_t low, int32_t high)
{
  return v < low ? low : v > high ? high : v;
}

// The counters of backward and forward frames: halved at a sum of 100; true
// while backward frames dominate.
bool CountMode(int32_t mode, int32_t * backwardCount, int32_t * forwardCount)
{
  ++(mode == G729LpcBackward ? *backwardCount : *forwardCount);
  // Halving at 100 weights recent frames more: 60 backward and 40 forward become 30 and 20.
  if (*backwardCount + *forwardCount >= 100) {
    *backwardCount >>= 1;
    *forwardCount >>= 1;
  }
  // Example: 9 backward and 2 forward give 11 > 9 and 8 < 9, so backward frames dominate.
  return *backwardCount + *forwardCount > 9 && 4 * *forwardCount < *backwardCount;
}

// Smooths a count into its mean at the end of a 64-frame period.
float PeriodMean(float mean, int32_t count, int32_t frame, float keep)
{
  // At frame 64, the first period end, the mean is just the count; at later period ends it is
  // smoothed with keep.
  return frame == DetectorPeriod ? static_cast<float>(count) : keep * mean + (1.0f - keep) * count;
}

} // namespace

extern "C" {

float G729EnergyDb(const float * x, int32_t n)
{
  double e = 0.0;
  for (int32_t i = 0; i < n; ++i)
    e += static_cast<double>(x[i]) * x[i];
  // The 0.0001 keeps the logarithm finite for silence.
  e += 0.0001;
  // k is log2 of the energy truncated toward zero; any energy under 16 gives k < 4 and the floor
  // value.
  const int32_t k = static_cast<int32_t>(log10f(static_cast<float>(e)) / log10f(2.0f));
  if (k < 4)
    return 0.005f;
  if (e > 2147483647.0)
    return 93.1814f;
  // Clearing the low k-4 bits keeps the top five bits of the energy. Example: e = 1000 gives k =
  // 9, and 1000 & ~31 = 992, about 29.96 dB.
  const uint32_t kept = static_cast<uint32_t>(e) & ~((1u << (k - 4)) - 1u);
  return static_cast<float>(10.0 * log10(static_cast<double>(kept)));
}

void G729BlendBackwardFilter(float * filters, const float * previous, float * factor)
{
  // The factor falls by 0.1 per call and stops at 0, so the blend moves away from the previous
  // filter over about ten frames.
  float f = *factor - 0.1f;
  if (f < 0.0f)
    f = 0.0f;
  float * second = filters + FilterLength;
  for (int32_t i = 0; i < FilterLength; ++i) {
    // The second subframe's filter is updated first. The first subframe's filter is then the
    // midpoint of the previous filter and that updated second filter.
    second[i] = (1.0f - f) * second[i] + f * previous[i];
    filters[i] = 0.5f * (previous[i] + second[i]);
  }
  *factor = f;
}

void G729UpdateBackwardStat(int32_t mode, G729EncoderState * s, float gp, float gf)
{
  int32_t v = s->stationarity, n = s->backwardFrames, q = s->backwardAccumulator;
  if (mode == G729LpcBackward) {
    // The run counter stops at 21. The accumulator gains 250 per backward frame, up to 32767.
    n = n < 21 ? n + 1 : 21;
    q = q > 32516 ? 32767 : q + 250;
    // Reaching 20 consecutive backward frames adds 2500 once; each later frame adds 500, with the
    // clamp below bounding the total.
    if (n == 20)
      v = v > 30266 ? 32767 : v + 2500;
    else if (n > 20)
      v += 500;
  } else if (s->prevLpcMode == G729LpcBackward) {
    // Leaving a short backward run shifts v by q - 5000. For example, 8 frames give q = 2000 and v
    // falls by 3000.
    if (n < 20)
      v += q - 5000;
    n = 0;
    q = 0;
  }
  // Below 13000, the amount by which the first gain gp exceeds gf raises stationarity in steps of
  // 400 to 3200.
  if (v < 13000 && gp > gf)
    v += gp > gf + 4 ? 3200 : gp > gf + 3 ? 2400 : gp > gf + 2 ? 1600 : gp > gf + 1 ? 800 : 400;
  if (gp < gf - 4.7f)
    v -= 6400;
  else if (gp < gf - 4)
    v -= 3200;
  else if (gp < gf - 3)
    v -= 1600;
  else if (gp < gf - 2)
    v -= 800;
  else if (gp < gf - 1)
    v -= 400;
  // v is clamped to 0..32000 before being stored in 16 bits.
  s->stationarity = static_cast<int16_t>(Clamp(v, 0, 32000));
  s->backwardFrames = static_cast<int16_t>(n);
  s->backwardAccumulator = static_cast<int16_t>(q);
}

void G729BackwardDominance(int32_t * flag, int32_t mode, int32_t * backwardCount, int32_t * forwardCount)
{
  *flag = CountMode(mode, backwardCount, forwardCount);
}

void G729SelectLpcMode(G729EncoderState * s, const float * speech, const float * forward, float * backward,
                       int32_t * mode, const float * newLsp)
{
  float residual[FrameSamples];
  const float e0 = G729EnergyDb(speech, FrameSamples);
  Residual(backward + FilterLength, G729BackwardOrder, speech, residual, FrameSamples);
  const float e1 = G729EnergyDb(residual, FrameSamples);
  G729BlendBackwardFilter(backward, s->prevInterpolationFilter, &s->blendFactor);
  for (int32_t sub = 0; sub < 2; ++sub)
    Residual(backward + sub * FilterLength, G729BackwardOrder, speech + 40 * sub, residual + 40 * sub, 40);
  const float e2 = G729EnergyDb(residual, FrameSamples);
  for (int32_t sub = 0; sub < 2; ++sub)
    Residual(forward + sub * 11, 10, speech + 40 * sub, residual + 40 * sub, 40);
  const float e3 = G729EnergyDb(residual, FrameSamples);

  const int32_t v = s->stationarity;
  const float gainB = e0 - e2;
  // Forward prediction pays a handicap of 1 + 0.000114375 v dB: 1 dB at v = 0 and about 4.66 dB at
  // 32000.
  const float gainF = e0 - e3 - (1.0f + 0.000114375f * v);
  const float gainP = e0 - e1;
  // Backward needs to beat forward, forward must gain less than the previous frame's filter, and
  // both backward gains must be positive.
  int32_t m = gainB > gainF && gainF < gainP && gainP > 0 && gainB > 0 ? G729LpcBackward : G729LpcForward;
  if (v < 13000)
    m = G729LpcForward;
  // A highly stationary frame stays backward when its LSPs moved less than 0.03 in squared
  // distance and the previous frame was backward.
  if (m == G729LpcForward && v >= 32000 && SquaredDistance(s->prevLsp, newLsp, 10) < 0.03f &&
      s->prevLpcMode == G729LpcBackward && gainP > 0 && gainB > 0)
    m = G729LpcBackward;

  // Frames under 40 dB are forced forward and cap stationarity at 13000; they leave the counters
  // and statistics untouched.
  if (e0 < 40.0f) {
    m = G729LpcForward;
    if (s->stationarity > 13000)
      s->stationarity = 13000;
  } else {
    s->backwardDominant = CountMode(m, &s->backwardForwardCounts[0], &s->backwardForwardCounts[1]);
    // The forward gain is passed without its handicap.
    G729UpdateBackwardStat(m, s, gainP, e0 - e3);
  }
  if (m == G729LpcForward)
    s->blendFactor = 1.1f;
  *mode = m;
}

void G729MusicDetectorInit(G729MusicDetector * d)
{
  memset(d, 0, sizeof *d);
  d->smoothedPitchGain = 0.5f;
}

void G729MusicDetect(const G729EncoderState * s, int32_t mode, float r0, const float * k, int32_t * decision,
                     float fullBandEnergy, G729MusicDetector * d)
{
  const float distance = SquaredDistance(d->smoothedReflection, k, 10);
  float residualEnergy = r0;
  // The residual energy is r0 multiplied by (1 - k²) for each of the first four coefficients.
  for (int32_t i = 0; i < 4; ++i)
    residualEnergy *= 1.0f - k[i] * k[i];
  const float level = 10.0f * log10f(residualEnergy / 240.0f + 1.1754944e-38f);
  // The reference coefficients and energy are smoothed only while the decision is 0.
  if (*decision == 0) {
    for (int32_t i = 0; i < 10; ++i)
      d->smoothedReflection[i] = 0.9f * d->smoothedReflection[i] + 0.1f * k[i];
    d->smoothedEnergy = 0.9f * d->smoothedEnergy + 0.1f * level;
  }

  float lagMean = 0.0f, gainMean = 0.0f;
  for (int32_t i = 0; i < 5; ++i) {
    lagMean += static_cast<float>(s->lagHistory[i]);
    gainMean += s->pitchGainHistory[i];
  }
  lagMean /= 5.0f;
  gainMean /= 5.0f;
  float deviation = 0.0f;
  for (int32_t i = 0; i < 5; ++i)
    deviation += (s->lagHistory[i] - lagMean) * (s->lagHistory[i] - lagMean);
  // The deviation divides by 4, one less than the five lags.
  deviation = sqrtf(deviation / 4.0f);
  d->smoothedPitchGain = 0.8f * d->smoothedPitchGain + 0.2f * gainMean;
  const bool stationaryVoiced = deviation < 1.3f && d->smoothedPitchGain > 0.45f;

  // This counts consecutive frames with k[1] in 0..0.45 and a low smoothed gain; above 150, both
  // means below are cleared.
  if (k[1] >= 0.0f && k[1] <= 0.45f && d->smoothedPitchGain < 0.5f)
    ++d->smallCoefficientCount;
  else
    d->smallCoefficientCount = 0;

  const int32_t frame = s->frameCount;
  const bool periodEnd = frame % DetectorPeriod == 0;
  if (s->prevLpcMode == G729LpcBackward && *decision == 1)
    ++d->backwardCount;
  if (periodEnd)
    d->backwardMean = PeriodMean(d->backwardMean, d->backwardCount, frame, 0.9f);
  // framesWithoutBackward rises on each frame while the period's count is zero; past 500, the
  // backward mean is cleared.
  d->framesWithoutBackward = d->backwardCount != 0 ? 0 : d->framesWithoutBackward + 1;
  if (d->framesWithoutBackward > 500 || d->smallCoefficientCount > 150)
    d->backwardMean = 0.0f;
  if (periodEnd)
    d->backwardCount = 0;

  if (d->smoothedPitchGain > (mode == 2 ? 0.73f : 0.63f) || (stationaryVoiced && s->prevDecisions[0] == 1))
    ++d->voicedCount;
  if (periodEnd) {
    // The smoothing of the voiced mean depends on the count: 0.98 at 26 or more, 0.9 below 21, and
    // 0.95 in between.
    const float keep = d->voicedCount >= 26 ? 0.98f : d->voicedCount < 21 ? 0.9f : 0.95f;
    d->voicedMean = PeriodMean(d->voicedMean, d->voicedCount, frame, keep);
  }
  d->framesWithoutVoiced = d->voicedCount != 0 ? 0 : d->framesWithoutVoiced + 1;
  if (d->framesWithoutVoiced > 100 || d->smallCoefficientCount > 150)
    d->voicedMean = 0.0f;
  if (periodEnd)
    d->voicedCount = 0;

  // The decision is only ever set to 1 here, and only in mode 3, never cleared.
  if (mode == 3 &&
      ((fullBandEnergy > 50.0f && (distance > 0.38f || level - d->smoothedEnergy > 4.0f)) ||
       (fullBandEnergy > 7.0f && (d->voicedMean >= 10.0f || d->backwardMean >= 5.0f || frame < DetectorPeriod))))
    *decision = 1;
}

} // extern "C"
