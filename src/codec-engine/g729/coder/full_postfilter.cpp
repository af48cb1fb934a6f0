/*
 * Runs the G729 post-filter for the full decoder kinds and the phase dispersion of 6.4 kbit/s
 * frames. G729Postfilter sets the frame's three factors and runs G729PostfilterSubframe twice.
 * Each subframe filters speech through A(z/gamma_n) into the record's residual, just after 152
 * history samples. It then applies the long-term stage (G729PitchPostfilterSearch, then
 * G729PitchPostfilter), scales by the impulse-response sum, and runs 1/A(z/gamma_d), the tilt
 * compensation and the gain control. Finally it shifts the residual history. The phase-dispersion
 * record carries the mode, the six-gain history and an onset counter from one subframe to the
 * next; G729PhaseDispersionUpdate keeps it current on subframes that are not dispersed.
 */
#include "codec-engine/g729/coder/full_postfilter.h"

#include "codec-engine/g729/best_lag/best_lag.h"
#include "codec-engine/g729/codebook_search/codebook_search.h"
#include "codec-engine/g729/coder/coder_steps.h"
#include "codec-engine/g729/coder/coder_tables.h"
#include "codec-engine/g729/coder/lpc_mode.h"
#include "codec-engine/g729/lsp_to_lpc/lsp_to_lpc.h"
#include "codec-engine/g729/pitch_postfilter/pitch_postfilter.h"
#include "codec-engine/g729/postfilter/postfilter.h"
#include "codec-engine/g729/synthesis_blocks/synthesis_blocks.h"
#include "codec-engine/primitives/filter.h"
#include "codec-engine/primitives/reductions.h"

#include <math.h>
#include <string.h>

// The record layouts are pinned to the byte counts that the decoder state reserves for them.
static_assert(sizeof(G729PostfilterRecord) == G729PostfilterStateBytes, "the post-filter record's 1140 bytes");
static_assert(sizeof(G729PhaseDispersionRecord) == G729PhaseDispersionStateBytes, "the dispersion record's 36 bytes");

namespace {

// This is the smallest normal float, used as the floor below which sums count as zero.
const double tiny = 1.1754944e-38;
const int32_t Subframe = 40;
const int32_t ShortTaps = 4, LongTaps = 16;
// The largest lag searched: its fractions reach delay 145, whose long
// filter reads the whole history.
const int32_t MaxLag = 143;
// 143 + 2 + 8 - 1 = 152 samples of history are read by the 16-tap filter at delay 145.
static_assert(MaxLag + 2 + LongTaps / 2 - 1 == G729PostfilterHistory, "the history the search reads");
// Below these energies a subframe is left to the short-term stages.
const double QuietEnergy = 0.1;
// A subframe is filtered only when its squared normalised correlation is at least 0.5.
const double VoicedShare = 0.5;   // c^2 / (e e0) of a filtered subframe

double Dot(const float * x, const float * y, int32_t n)
{
  double sum = 0.0;
  DotProductF32ToF64(x, y, n, &sum);
  return sum;
}

// The correlation of the residual with a lagged signal, negative as 0.
double Correlation(const float * residual, const float * lagged)
{
  const double c = Dot(residual, lagged, Subframe);
  return c < 0.0 ? 0.0 : c;
}

// The outputs of a fraction's interpolation filter at an integer delay:
// out[i] = sum of taps[t] x[i - delay + half - t], tap half on x[i - delay];
// out approximates x at the delay less the fraction. Four taps give 41
// outputs, sixteen 40.
void InterpolateShort(const float * taps, const float * x, int32_t delay, float * out)
{
  ConvolveF32(taps, ShortTaps, x - delay + ShortTaps / 2, Subframe + ShortTaps + 1, out, Subframe + 1, ShortTaps);
}

void InterpolateLong(const float * taps, const float * x, int32_t delay, float * out)
{
  ConvolveF32(taps, LongTaps, x - delay + LongTaps / 2, Subframe + LongTaps, out, Subframe, LongTaps);
}

float AtMost(float v, float high)
{
  return v > high ? high : v;
}

float AtLeastZero(float v)
{
  return v < 0.0f ? 0.0f : v;
}

} // namespace

extern "C" {

void G729PostfilterInit(void * record)
{
  G729PostfilterRecord * r = static_cast<G729PostfilterRecord *>(record);
  memset(r, 0, sizeof *r);
  // A gain memory of 1.0 makes the first subframe's gain control start at unity.
  r->gainMemory = 1.0f;
}

float G729FirstReflectionCoef(const float * h, int32_t n)
{
  double r0 = 0.0, r1 = 0.0;
  for (int32_t i = 0; i < n; ++i)
    r0 += static_cast<double>(h[i]) * h[i];
  for (int32_t i = 0; i + 1 < n; ++i)
    r1 += static_cast<double>(h[i]) * h[i + 1];
  // A ratio with |r1| > r0 would fall outside -1..1, so 0 (no tilt) is returned instead.
  if (r0 < tiny || fabs(r1) > r0)
    return 0.0f;
  return static_cast<float>(-r1 / r0);
}

void G729TiltCompensate(float * x, int32_t n, float k, float * memory)
{
  // Example: k = -0.5 gives mu = -0.45 and scale 1/0.55 ≈ 1.82; k = 0.5 gives mu = 0.1 and scale
  // 1/0.9.
  const double mu = k > 0.0f ? 0.2 * static_cast<double>(k) : 0.9 * static_cast<double>(k);
  const double scale = 1.0 / (1.0 - fabs(mu));
  float previous = *memory;
  for (int32_t i = 0; i < n; ++i) {
    const float in = x[i];
    x[i] = static_cast<float>((in + mu * previous) * scale);
    previous = in;
  }
  *memory = previous;
}

void G729PostfilterGainControl(const float * speech, float * output, float * gainMemory)
{
  double speechSum = 0.0, outputSum = 0.0;
  for (int32_t i = 0; i < G729PostfilterAgcLength; ++i) {
    speechSum += fabs(static_cast<double>(speech[i]));
    outputSum += fabs(static_cast<double>(output[i]));
  }
  if (outputSum < tiny) {
    *gainMemory = 0.0f;
    return;
  }
  // The constants 0.0125 and 0.9875 sum to 1.
  const float g0 = speechSum < tiny ? 0.0f : static_cast<float>(0.0125 * (speechSum / outputSum));
  G729PostfilterAgc(g0, 0.9875f, output, gainMemory);
}

void G729PitchPostfilterSearch(const float * residual, int32_t lag, float * work, G729PitchChoice * choice)
{
  *choice = G729PitchChoice{ 0, 0, 0.0, 1.0, residual };
  const double e0 = Dot(residual, residual, Subframe);
  if (e0 < QuietEnergy)
    return;
  // A stored second-subframe lag of 144 would take the long filter past
  // the history: the search tops out at delay 145 as at 143.
  if (lag > MaxLag)
    lag = MaxLag;
  float best = 0.0f;
  int32_t delay = 0;
  // This is the integer search over lag - 1 .. lag + 1.
  G729BestLagAutoCorr(residual, Subframe, lag - 1, lag + 2, &best, &delay);
  if (!(best > 0.0f))
    return;
  // The fractions come from the residual's lagged correlations: no
  // fractional signal is built until one is chosen.
  int32_t pick[2];
  double moments[3];
  // pick receives the phase and the side; moments receives the correlation and two energies, named
  // c, energy and e below.
  G729PitchFractionSearch(residual, delay, G729PostfilterInterpolationShort, pick, moments);
  const double c = moments[0], energy = moments[1], e = moments[2];
  if (e < QuietEnergy || c < tiny || energy <= QuietEnergy || c * c < VoicedShare * energy * e0)
    return;
  const int32_t phase = pick[0], side = pick[1];
  // side picks between two neighbouring delays. Example: delay 60 with side 1 is stored as 60, and
  // lagged starts one sample into work, which was interpolated at delay 61.
  choice->delay = delay + 1 - side;
  choice->phase = phase;
  choice->correlation = c;
  choice->energy = energy;
  choice->lagged = residual - delay;
  if (phase) {
    // work holds 41 samples, so both side 0 and side 1 leave 40 valid samples.
    InterpolateShort(G729PostfilterInterpolationShort + (phase - 1) * ShortTaps, residual, delay + 1, work);
    choice->lagged = work + side;
  }
}

int32_t G729PitchPostfilter(const float * residual, int32_t lag, float weight, float * out)
{
  float work[Subframe + 1];
  G729PitchChoice choice;
  G729PitchPostfilterSearch(residual, lag, work, &choice);
  if (!choice.delay) {
    memmove(out, residual, Subframe * sizeof(float));
    return 0;
  }
  const float * lagged = choice.lagged;
  double c = choice.correlation, e = choice.energy;
  float longer[Subframe];
  if (choice.phase) {
    // The 16-tap filter is tried at the same delay and phase. Its output replaces the 4-tap one
    // when cl²/el > c²/e, written with multiplications instead of divisions.
    InterpolateLong(G729PostfilterInterpolationLong + (choice.phase - 1) * LongTaps, residual, choice.delay, longer);
    const double cl = Correlation(residual, longer), el = Dot(longer, longer, Subframe);
    if (el > 0.0 && cl * cl * e > c * c * el) {
      lagged = longer;
      c = cl;
      e = el;
    }
  }
  // Example with weight 0.5: c = e gives g0 = 1/1.5 ≈ 0.667, while c = 0.5 e gives e/(1.25 e) =
  // 0.8.
  const double g0 = c >= e ? 1.0 / (1.0 + weight) : e / (e + weight * c);
  G729WeightedSum(residual, static_cast<float>(g0), lagged, static_cast<float>(1.0 - g0), out, Subframe);
  return choice.delay;
}

int32_t G729PostfilterSubframe(void * record, const float * speech, const float * filter, int32_t order,
                               const float * factors, int32_t responseLength, int32_t lag, float * out)
{
  G729PostfilterRecord * r = static_cast<G729PostfilterRecord *>(record);
  float denominator[G729BackwardOrder + 1], numerator[G729BackwardOrder + 1];
  G729WeightLpc(filter, factors[G729PostfilterDenominator], denominator, order);
  G729WeightLpc(filter, factors[G729PostfilterNumerator], numerator, order);
  // The array is cleared first, so entries past the order are zero in the 32-sample impulse built
  // below.
  memset(r->numerator, 0, sizeof r->numerator);
  memcpy(r->numerator, numerator + 1, order * sizeof(float));

  float * residual = r->residual + G729PostfilterHistory;
  // The residual is written after the 152 history samples, where the long-term search expects the
  // current subframe.
  ConvolveF32(numerator, order + 1, speech, Subframe + order, residual, Subframe, order);
  int32_t voicing = 0;
  if (lag > 0)
    voicing = G729PitchPostfilter(residual, lag, factors[G729PostfilterPitchWeight], out);
  else
    memcpy(out, residual, Subframe * sizeof(float));

  // The short-term stages: their impulse response scales the input, its
  // first reflection coefficient sets the tilt compensation.
  float impulse[32] = { 1.0f }, h[32];
  memcpy(impulse + 1, r->numerator, order * sizeof(float));
  G729SynthesisBlocks(denominator, order, impulse, h, responseLength, r->zeroMemory + 30 - order);
  const float k = G729FirstReflectionCoef(h, responseLength);
  double sum = 0.0;
  for (int32_t i = 0; i < responseLength; ++i)
    sum += fabs(static_cast<double>(h[i]));
  // Scaling happens only when the absolute sum exceeds 1. For example, a sum of 2.5 multiplies out
  // by 0.4.
  if (sum > 1.0) {
    const float scale = static_cast<float>(1.0 / sum);
    for (int32_t i = 0; i < Subframe; ++i)
      out[i] *= scale;
  }
  // The last output of the previous subframe's synthesis is read before the memory is overwritten;
  // it becomes x[-1] of the tilt compensation.
  float previous = r->synthesisMemory[29];
  G729SynthesisBlocks(denominator, order, out, out, Subframe, r->synthesisMemory + 30 - order);
  // The newest 30 synthesis outputs, taken before tilt, become the next subframe's memory.
  memcpy(r->synthesisMemory, out + Subframe - 30, 30 * sizeof(float));
  G729TiltCompensate(out, Subframe, k, &previous);
  G729PostfilterGainControl(speech, out, &r->gainMemory);
  // The current subframe moves into the history, so the next residual again follows 152 samples.
  memmove(r->residual, r->residual + Subframe, G729PostfilterHistory * sizeof(float));
  return voicing;
}

void G729Postfilter(G729DecoderState * s, const float * speech, const float * filters, int32_t order, int32_t lag,
                    int32_t type, int32_t lpcMode, float * out)
{
  float * f = s->postfilterFactors;
  int32_t responseLength = 20;
  // At 11.8 kbit/s each frame moves the factors one step, by 0.0125, 0.035 and 0.0325, toward 0 or
  // toward their caps of 0.25, 0.7 and 0.65. The denominator factor, for example, falls from 0.7
  // to 0 in 20 frames.
  if (type == G729FrameHighRate) {
    // While backward frames dominate the filter leans on the long-term
    // stage less and on the short-term stages less: its factors fall.
    if (lpcMode == G729LpcBackward && s->prevFlags[0]) {
      f[G729PostfilterPitchWeight] = AtLeastZero(f[G729PostfilterPitchWeight] - 0.0125f);
      f[G729PostfilterDenominator] = AtLeastZero(f[G729PostfilterDenominator] - 0.035f);
      f[G729PostfilterNumerator] = AtLeastZero(f[G729PostfilterNumerator] - 0.0325f);
    } else {
      f[G729PostfilterPitchWeight] = AtMost(f[G729PostfilterPitchWeight] + 0.0125f, 0.25f);
      f[G729PostfilterDenominator] = AtMost(f[G729PostfilterDenominator] + 0.035f, 0.7f);
      f[G729PostfilterNumerator] = AtMost(f[G729PostfilterNumerator] + 0.0325f, 0.65f);
    }
    responseLength = 32;
  } else {
    f[G729PostfilterPitchWeight] = 0.5f;
    f[G729PostfilterDenominator] = 0.7f;
    f[G729PostfilterNumerator] = 0.55f;
  }
  // Frame types below G729FrameLowRate get lag 0, which skips the long-term stage.
  const int32_t longTermLag = type >= G729FrameLowRate ? lag : 0;
  s->voicing = 0;
  for (int32_t sub = 0; sub < 2; ++sub) {
    // Each subframe's filter takes 31 floats: a[0] and up to 30 coefficients.
    const int32_t voicing = G729PostfilterSubframe(s->postfilter, speech + Subframe * sub, filters + 31 * sub, order, f,
                                                   responseLength, longTermLag, out + Subframe * sub);
    // s->voicing ends as the last non-zero delay of the two subframes, or 0.
    if (voicing)
      s->voicing = voicing;
  }
}

void G729PhaseDispersionInit(void * record)
{
  memset(record, 0, sizeof(G729PhaseDispersionRecord));
}

void G729PhaseDispersionUpdate(void * record, float gp, float gc)
{
  G729PhaseDispersionRecord * r = static_cast<G729PhaseDispersionRecord *>(record);
  r->mode = 2;
  memmove(r->pitchGains + 1, r->pitchGains, 5 * sizeof(float));
  r->pitchGains[0] = gp;
  r->onset = 0;
  r->previousCodeGain = fabsf(gc);
}

void G729PhaseDispersion(void * record, const float * excitation, const float * code, float gp, float gc,
                         float * out)
{
  G729PhaseDispersionRecord * r = static_cast<G729PhaseDispersionRecord *>(record);
  const float weak = 0.6f, strong = 0.9f;
  // gp ≤ 0.6 selects strong dispersion (0), gp below 0.9 selects medium (1), and anything higher
  // selects none (2).
  int32_t mode = gp <= weak ? 0 : gp < strong ? 1 : 2;
  memmove(r->pitchGains + 1, r->pitchGains, 5 * sizeof(float));
  r->pitchGains[0] = gp;
  // An onset is a code gain more than double the previous one. It sets the counter to 2, which
  // then counts down once per subframe.
  if (gc > 2.0f * r->previousCodeGain)
    r->onset = 2;
  else if (r->onset > 0)
    --r->onset;
  // Outside onsets, more than two of the six stored pitch gains below 0.6 force strong dispersion.
  if (!r->onset) {
    int32_t weakGains = 0;
    for (float g : r->pitchGains)
      weakGains += g < weak;
    if (weakGains > 2)
      mode = 0;
  }
  // Less dispersion by one step at an onset; no jump from the strongest to
  // none without one.
  if (mode - r->mode < 2)
    mode += r->onset && mode < 2;
  else
    mode = r->onset ? 2 : 1;
  r->mode = mode;
  r->previousCodeGain = gc;

  G729UpdateTarget(gc, code, excitation, out);
  // With no dispersion, the code is added back unspread.
  if (mode == 2) {
    G729WeightedSum(out, 1.0f, code, gc, out, Subframe);
    return;
  }
  const float * response = mode == 0 ? G729PhaseDispersionStrong : G729PhaseDispersionMedium;
  for (int32_t p = 0; p < Subframe; ++p) {
    if (code[p] == 0.0f)
      continue;
    const float amplitude = gc * code[p];
    for (int32_t n = 0; n < Subframe; ++n)
      out[(p + n) % Subframe] += amplitude * response[n];
  }
}

} // extern "C"
