/*
 * Holds the subframe arithmetic that the encoder and decoder call: LPC weighting and residual
 * filtering, MA-predicted code gains with their energy history, pitch-lag decoding, four-pulse
 * code vectors, taming-error tracking, a 16-bit random generator with the comfort-noise excitation
 * built on it, SID gain quantisation and decoder lag tracking. Every state array is owned by the
 * caller and passed in; apart from a constant factor table the functions keep nothing between
 * calls. Gain decoding predicts from the past energies before shifting them, so each prediction
 * uses only earlier subframes.
 */
#include "codec-engine/g729/coder/coder_steps.h"

#include "codec-engine/g729/adaptive_codebook/adaptive_codebook.h"
#include "codec-engine/g729/coder/coder_tables.h"
#include "codec-engine/g729/coder/full_postfilter.h"
#include "codec-engine/g729/gain/gain_tables.h"
#include "codec-engine/primitives/filter.h"
#include "codec-engine/primitives/reductions.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

extern "C" {

void G729WeightLpc(const float * a, float gamma, float * out, int32_t order)
{
  // g holds gamma^i when out[i] is written: for gamma 0.5, out[1] = a[1] * 0.5 and out[2] = a[2] *
  // 0.25.
  float g = gamma;
  out[0] = a[0];
  for (int32_t i = 1; i <= order; ++i) {
    out[i] = a[i] * g;
    g *= gamma;
  }
}

void G729Residual(const float * a, const float * x, float * res)
{
  ConvolveF32(a, 11, x, 50, res, 40, 10);
}

float G729PredictCodeGain(const float * code, const float * pastEnergies)
{
  // The 0.01 keeps log10 finite for an all-zero vector; e is the mean code energy in dB, e.g. four
  // unit pulses give 10 log10(4.01 / 40), about -10 dB.
  double energy = 0;
  DotProductF32ToF64(code, code, 40, &energy);
  const double e = 10.0 * log10((energy + 0.01) / 40.0);
  // The predicted level in dB is 36 minus the code energy plus the MA sum of past energies, so the
  // four-pulse example starts at about 46 dB before the MA terms.
  double predicted = 36.0 - e;
  for (int32_t i = 0; i < 4; ++i)
    predicted += (double)G729GainPrediction[i] * pastEnergies[i];
  return (float)exp(predicted * (2.302585092994046 / 20.0));   // 10^(predicted / 20)
}

void G729UpdatePastEnergies(float * pastEnergies, float gamma)
{
  for (int32_t i = 3; i > 0; --i)
    pastEnergies[i] = pastEnergies[i - 1];
  // The tiny addend keeps log10 finite when gamma is 0, which stores about -759 dB.
  pastEnergies[0] = (float)(20.0 * log10((double)gamma + 1.1754944e-38));
}

void G729DecodeGains(int32_t index, const float * code, float * gp, float * gc, int32_t rate, float * pastEnergies)
{
  // Prediction reads the energies before this subframe's update at the end.
  const float predicted = G729PredictCodeGain(code, pastEnergies);
  const float *first, *second;
  // At the low rate each stage takes 3 bits (bits 5..3 and 2..0). At the other rates the stages
  // take bits 6..4 and 3..0. The inverse maps turn the transmitted codes into codebook rows of two
  // entries.
  if (rate == G729RateLow) {
    first = G729GainCodebook1Small + 2 * G729LowRateGainInverseMap1[(index >> 3) & 7];
    second = G729GainCodebook2Small + 2 * G729LowRateGainInverseMap2[index & 7];
  } else {
    first = G729GainCodebook1 + 2 * G729GainInverseMap1[(index >> 4) & 7];
    second = G729GainCodebook2 + 2 * G729GainInverseMap2[index & 15];
  }
  *gp = first[0] + second[0];
  // The two stages add: entry 0 gives the pitch gain, and entry 1 gives gamma, the factor on the
  // predicted code gain.
  const float gamma = first[1] + second[1];
  *gc = gamma * predicted;
  G729UpdatePastEnergies(pastEnergies, rate == G729RateLow && gamma < 0.2f ? 0.2f : gamma);
}

// The second subframe's lag at 6.4 kbit/s: four bits around t_min, the
// middle eight values in thirds.
static void LowRateRelativeLag(int32_t index, int32_t tMin, int32_t * lag, int32_t * fraction)
{
  // Index 4 gives tMin + 3 with fraction 1 and index 11 gives tMin + 6 with fraction -1, so the
  // thirds run from just above tMin + 3 to just below tMin + 6; 12..15 continue at tMin + 6..tMin
  // + 9.
  if (index < 4) {
    *lag = tMin + index;
    *fraction = 0;
  } else if (index < 12) {
    *lag = tMin + (index + 7) / 3;
    *fraction = index + 6 - 3 * (*lag - tMin);
  } else {
    *lag = tMin + index - 6;
    *fraction = 0;
  }
}

void G729DecodePitchLag(int32_t index, int32_t * storedLag, int32_t * lag, int32_t * fraction,
                        int32_t * storedFraction, int32_t subframe, int32_t bad, int32_t rate)
{
  // The early return skips the final store, so a bad subframe leaves the stored fraction
  // unchanged.
  if (bad) {
    *lag = *storedLag;
    if (rate == G729RateHigh) {
      *fraction = *storedFraction;
    } else {
      *fraction = 0;
      if (*storedLag < 143)
        ++*storedLag;
    }
    return;
  }
  if (subframe == 0) {
    // Index 0 gives lag 19 with fraction 1 and index 196 gives 85 with fraction 0. Above 196 lags
    // are integers: 197 gives 85 and 255 gives 143.
    if (index > 196) {
      *lag = index - 112;
      *fraction = 0;
    } else {
      *lag = (index + 2) / 3 + 19;
      *fraction = (index + 2) % 3 - 1;
    }
  } else {
    // The window starts 5 below the stored lag, no lower than 20, and is moved down so tMin + 9
    // stays within 143; stored lag 140 gives 135, moved to 134.
    int32_t tMin = *storedLag >= 25 ? *storedLag - 5 : 20;
    if (tMin + 9 > 143)
      tMin = 134;
    // The 5-bit branch spans tMin - 2/3 (index 0: lag tMin - 1, fraction 1) to tMin + 9 2/3 (index
    // 31: tMin + 10, fraction -1).
    if (rate == G729RateLow) {
      LowRateRelativeLag(index & 15, tMin, lag, fraction);
    } else {
      *lag = tMin + (index + 2) / 3 - 1;
      *fraction = (index + 2) % 3 - 1;
    }
  }
  *storedLag = *lag;
  *storedFraction = *fraction;
}

// Bits 0-2, 3-5 and 6-8 pick slots on tracks 0, 1 and 2 (residues mod 5). Bit 9 picks residue 3 or
// 4 for the fourth pulse and bits 10-12 its slot. Word 0 gives 0, 1, 2, 3.
static void PulsePositions(int32_t i, int32_t * pos)
{
  pos[0] = (i & 7) * 5;
  pos[1] = ((i >> 3) & 7) * 5 + 1;
  pos[2] = ((i >> 6) & 7) * 5 + 2;
  pos[3] = ((i >> 10) & 7) * 5 + ((i >> 9) & 1) + 3;
}

void G729CodeVector(int32_t positions, int32_t signs, float * code)
{
  int32_t pos[4];
  PulsePositions(positions, pos);
  memset(code, 0, 40 * sizeof(float));
  // Sign bit k set gives +1. The four tracks have distinct residues mod 5, so no pulse overwrites
  // another.
  for (int32_t k = 0; k < 4; ++k)
    code[pos[k]] = (signs >> k) & 1 ? 1.0f : -1.0f;
}

void G729FilteredCodevector(int32_t positions, const float * code, const float * h, float * z)
{
  int32_t pos[4];
  PulsePositions(positions, pos);
  memset(z, 0, 40 * sizeof(float));
  // Only the four decoded positions are read from code, with whatever value code holds there.
  for (int32_t k = 0; k < 4; ++k) {
    const float s = code[pos[k]];
    for (int32_t n = pos[k]; n < 40; ++n)
      z[n] += s * h[n - pos[k]];
  }
}

int32_t G729TamingTest(const float * errors, int32_t lag, int32_t fraction)
{
  // A positive fraction rounds the lag up. The zones covering t1 - 50..t1 + 8 are checked; e.g.
  // lag 100 with fraction 1 gives t1 101 and zones 1..2.
  const int32_t t1 = fraction > 0 ? lag + 1 : lag;
  const int32_t zone1 = (t1 - 50 > 0 ? t1 - 50 : 0) / 40;
  const int32_t zone2 = (t1 + 8) / 40;
  float worst = -1.0f;
  for (int32_t i = zone2; i >= zone1; --i)
    if (errors[i] > worst)
      worst = errors[i];
  // Returns 1 when the largest checked error is above 60000.
  return worst > 60000.0f;
}

void G729TamingUpdate(float * errors, float gp, int32_t lag)
{
  float worst = -1.0f;
  // A lag below 40 reaches into the current subframe, so errors[0] is propagated through gp once
  // and twice and the larger result kept. Otherwise every zone that lag - 40..lag - 1 touches is
  // checked; lag 85 checks zones 1 and 2.
  if (lag < 40) {
    const float once = errors[0] * gp + 1.0f;
    const float twice = once * gp + 1.0f;
    worst = once > twice ? once : twice;
  } else {
    for (int32_t i = (lag - 40) / 40; i <= (lag - 1) / 40; ++i) {
      const float e = errors[i] * gp + 1.0f;
      if (e > worst)
        worst = e;
    }
  }
  // The oldest error drops out and the new worst becomes errors[0].
  for (int32_t i = 3; i > 0; --i)
    errors[i] = errors[i - 1];
  errors[0] = worst;
}

// Unsigned arithmetic wraps modulo 2^16 without signed overflow, and the result is read back as
// signed.
int16_t G729Random(int16_t * seed)
{
  *seed = (int16_t)(uint16_t)((uint32_t)(uint16_t)*seed * 31821u + 13849u);
  return *seed;
}

float G729GaussianNoise(int16_t * seed)
{
  int32_t sum = 0;
  for (int32_t i = 0; i < 12; ++i)
    sum += G729Random(seed);
  // Sums 12 signed draws, then scales by 2^-7 and 1/512, 2^-16 in all.
  return (float)(sum >> 7) * (1.0f / 512.0f);
}

int32_t G729QuantizeSidGain(float energy, float * db)
{
  const double level = 10.0 * log10((double)energy + 1.1754944e-38);
  int32_t index;
  if (energy <= 0.15884893f || level <= -8.0) {
    *db = -12.0f;
    return 0;
  }
  if (level >= 65.0) {
    *db = 66.0f;
    return 31;
  }
  // Between the limits there are two step sizes. Up to 14 dB steps are 4 dB: 10 dB gives index 5,
  // decoded 12 dB. Above that steps are 2 dB: 30 dB gives index 13, decoded 30 dB.
  if (level <= 14.0) {
    index = (int32_t)((level + 10.0) / 4.0);
    if (index < 1)
      index = 1;
    *db = (float)(4 * index - 8);
  } else {
    index = (int32_t)((level - 3.0) / 2.0);
    if (index < 6)
      index = 6;
    *db = (float)(2 * index + 4);
  }
  return index;
}

int32_t G729ComputeSidGain(const float * energies, int32_t count, float * db, int32_t * index)
{
  // Count 0 scales energies[0] by factor[0]; counts 1 and 2 scale the sum of that many energies by
  // factor[count].
  static const float factor[3] = { 0.003125f, 0.00078125f, 0.000390625f };
  float x;
  if (count == 0) {
    x = factor[0] * energies[0];
  } else {
    float sum = 0.0f;
    for (int32_t i = 0; i < count; ++i)
      sum += energies[i];
    x = factor[count] * sum;
  }
  *index = G729QuantizeSidGain(x, db);
  return *index;
}

void G729CngExcitation(float g, float * excitation, int16_t * seed, float * tamingErrors, void * dispersion)
{
  // Each subframe draws three words. The first gives fraction, lag 40..103 and two pulses. The
  // second gives the other two pulses. The third gives gp, below 0.5.
  for (int32_t sub = 0; sub < 80; sub += 40) {
    float * exc = excitation + sub;
    const int32_t u1 = (uint16_t)G729Random(seed);
    int32_t fraction = (u1 & 3) - 1;
    if (fraction == 2)
      fraction = 0;
    const int32_t lag = ((u1 >> 2) & 63) + 40;
    int32_t pos[4];
    float sign[4];
    pos[0] = ((u1 >> 8) & 7) * 5;
    sign[0] = (u1 >> 11) & 1 ? 1.0f : -1.0f;
    pos[1] = ((u1 >> 12) & 7) * 5 + 1;
    sign[1] = (u1 >> 15) & 1 ? 1.0f : -1.0f;
    const int32_t u2 = (uint16_t)G729Random(seed);
    pos[2] = (u2 & 7) * 5 + 2;
    sign[2] = (u2 >> 3) & 1 ? 1.0f : -1.0f;
    pos[3] = ((u2 >> 5) & 7) * 5 + ((u2 >> 4) & 1) + 3;
    sign[3] = (u2 >> 8) & 1 ? 1.0f : -1.0f;
    const int32_t u3 = (uint16_t)G729Random(seed);
    float gp = (float)(u3 & 0x1FFF) / 16384.0f;

    float noise[40];
    double squares = 0;
    for (int32_t i = 0; i < 40; ++i) {
      noise[i] = G729GaussianNoise(seed);
      squares += (double)noise[i] * noise[i];
    }
    // The scaled noise energy is 3.1622777^2 * g^2, whatever the draw.
    const float scale = (float)(3.1622777 * g / sqrt(squares + 1.1754944e-38));
    for (int32_t i = 0; i < 40; ++i)
      noise[i] *= scale;

    // The adaptive vector is built in place from the samples before exc, so the second subframe
    // builds on the first's output.
    const int32_t lagFraction[2] = { lag, fraction };
    G729AdaptiveCodebookVector(lagFraction, exc);
    double energy = 0;
    for (int32_t i = 0; i < 40; ++i) {
      exc[i] = gp * exc[i] + noise[i];
      energy += (double)exc[i] * exc[i];
    }
    double f = 0;
    for (int32_t k = 0; k < 4; ++k)
      f += exc[pos[k]] * sign[k];
    // With the four pulses of gain x added, the energy becomes energy + 2 f x + 4 x^2. Setting
    // that to 40 g^2 gives this discriminant, and its roots are x1 and x2.
    double delta = f * f - 4.0 * (energy - 40.0 * g * g);
    // With no real root the adaptive part is dropped and gp becomes 0. The same formula with the
    // noise energy of about 10 g^2 gives f^2 + 120 g^2, which is never negative.
    if (delta < 0) {
      memcpy(exc, noise, sizeof noise);
      gp = 0.0f;
      f = 0;
      for (int32_t k = 0; k < 4; ++k)
        f += exc[pos[k]] * sign[k];
      delta = f * f + 120.0 * g * g;
    }
    const double root = sqrt(delta);
    const double x1 = -(root + f) / 4.0, x2 = (root - f) / 4.0;
    // The root of smaller magnitude is taken, then limited to ±5000.
    double pulse = fabs(x1) < fabs(x2) ? x1 : x2;
    if (pulse > 5000.0)
      pulse = 5000.0;
    if (pulse < -5000.0)
      pulse = -5000.0;
    for (int32_t k = 0; k < 4; ++k)
      exc[pos[k]] += (float)(pulse * sign[k]);
    // The encoder's taming errors see gp and lag as in a coded subframe; the dispersion record
    // receives gp and the pulse gain.
    if (tamingErrors)
      G729TamingUpdate(tamingErrors, gp, lag);
    if (dispersion)
      G729PhaseDispersionUpdate(dispersion, gp, (float)pulse);
  }
}

void G729TrackPitch(int32_t * lag, int32_t * fraction, int32_t * previousLag, int32_t * stability,
                    int32_t * savedLag, int32_t * savedFraction)
{
  const int32_t d = *lag - *previousLag;
  const int32_t distance = abs(d);
  if (distance <= 4) {
    if (*stability < 7)
      ++*stability;
    *savedLag = *lag;
    *savedFraction = *fraction;
  } else {
    const int32_t toDouble = abs(*lag - 2 * *previousLag), toHalf = abs(*previousLag - 2 * *lag);
    int32_t nearest = distance < toDouble ? distance : toDouble;
    nearest = nearest < toHalf ? nearest : toHalf;
    if (nearest > 4) {
      *stability = 0;
      *savedLag = *lag;
      *savedFraction = *fraction;
    } else if (*stability > 0) {
      *lag = *savedLag;
      *fraction = *savedFraction;
      --*stability;
    }
  }
  *previousLag = *lag;
}

} // extern "C"
