/*
 * Encodes one 80-sample frame. The input is converted and high-passed into the newest 80 slots of
 * a 240-sample history. A windowed, lag-windowed autocorrelation feeds Levinson-Durbin, which
 * falls back to the stored filter when unstable, and the result is converted to LSP. With VAD set,
 * the VAD, music detection outside mode 1, and DTX may turn the frame into an SID or untransmitted
 * frame. Otherwise modes 0, 2 and 3 go to G729EncodeSpeechFull. Mode 1 is coded here: LSP
 * quantisation and interpolation, weighted speech and open-loop pitch, then a closed-loop pitch
 * search, fixed codebook search and gain quantisation for each subframe. Every path that encodes
 * ends by shifting the speech, weighted-speech and excitation histories.
 */
#include "codec-engine/g729/coder/encoder.h"
#include "codec-engine/g729/lsp_conversion/lsp_frequencies.h"

#include "codec-engine/core/denormals.h"
#include "codec-engine/g723/scratch.h"
#include "codec-engine/g729/adaptive_codebook/adaptive_codebook.h"
#include "codec-engine/g729/best_lag/best_lag.h"
#include "codec-engine/g729/codebook_search/codebook_search.h"
#include "codec-engine/g729/coder/bitstream.h"
#include "codec-engine/g729/coder/coder_steps.h"
#include "codec-engine/g729/coder/coder_tables.h"
#include "codec-engine/g729/coder/dtx.h"
#include "codec-engine/g729/coder/encoder_full.h"
#include "codec-engine/g729/coder/lpc_mode.h"
#include "codec-engine/g729/coder/vad.h"
#include "codec-engine/g729/gain/gain_quantize.h"
#include "codec-engine/g729/gain/gain_tables.h"
#include "codec-engine/g729/levinson/levinson.h"
#include "codec-engine/g729/lsp_codebook/lsp_steps.h"
#include "codec-engine/g729/lsp_conversion/lpc_to_lsp.h"
#include "codec-engine/g729/lsp_quantize/lsp_quantize.h"
#include "codec-engine/g729/lsp_to_lpc/lsp_to_lpc.h"
#include "codec-engine/g729/open_loop_pitch/open_loop_pitch.h"
#include "codec-engine/g729/synthesis/synthesis_filter.h"
#include "codec-engine/primitives/conversions.h"
#include "codec-engine/primitives/correlation.h"
#include "codec-engine/primitives/reductions.h"
#include "codec-engine/primitives/arithmetic.h"

#include <math.h>
#include <string.h>

using Scratch = g723::ScratchArea;
template <class T>
using Buffer = Scratch::Buffer<T>;

namespace {

// The alignment passed for each scratch buffer.
const int32_t vectorAlign = 32;

// The weighting filter of mode 1 and its tilted form 1, Ap[i] - 0.7 Ap[i-1].
void WeightingFilters(const float * aq, float * ap, float * tilted)
{
  // Perceptual weighting with gamma 0.75, then a tilt of 0.7 applied over the weighted
  // coefficients.
  G729WeightLpc(aq, 0.75f, ap, 10);
  tilted[0] = 1.0f;
  for (int32_t i = 1; i <= 10; ++i)
    tilted[i] = ap[i] - 0.7f * ap[i - 1];
}

// Weighted speech of one subframe from its residual; the memory keeps the
// last 10 weighted samples.
void WeightSubframe(const float * tilted, const float * residual, float * wsp, float * memory)
{
  G729SynthesisFilter(tilted, 10, residual, wsp, 40, memory);
  // The memory holds exactly the filter order, 10 samples.
  memcpy(memory, wsp + 30, 10 * sizeof(float));
}

// Each history keeps the tail the next frame reads. For speech that is 160 samples, so the
// 240-sample window spans three frames. For weighted speech it is 143, the largest lag searched.
// For excitation it is 154.
void ShiftHistories(G729EncoderState * s)
{
  memmove(s->speech, s->speech + 80, 160 * sizeof(float));
  memmove(s->weightedSpeech, s->weightedSpeech + 80, 143 * sizeof(float));
  memmove(s->excitation, s->excitation + 80, 154 * sizeof(float));
}

// The gain preselection of a rate: the row-by-row coefficients {c00, c01,
// c10, c11}, the factor that scales the optimal gains' distance, and the
// thresholds that move each window start up to its last start.
struct GainPreselection
{
  const float * coeff;
  double factor;
  const float * thresholds1;
  int32_t lastStart1;
  const float * thresholds2;
  int32_t lastStart2;
};

// The window starts for the optimal gains best[0] (pitch) and best[1]
// (code): each start moves up while the gains lie beyond its threshold
// scaled by the predicted gain, the comparison turning with its sign.
void Preselect(const GainPreselection & p, const float * best, float gcode0, int32_t * cand)
{
  const float * c = p.coeff;
  // x and y project the optimal gains through the rate's coefficients and the predicted gain,
  // scaled by the rate's factor.
  const double x = (best[1] - ((double)c[0] * best[0] + c[3]) * gcode0) * p.factor;
  const double y = ((double)c[2] * (-(double)c[1] + (double)best[0] * c[0]) * gcode0 - (double)c[0] * best[1]) *
                   p.factor;
  // For gcode0 > 0 the test is y > thresholds[i] * gcode0. Otherwise both sides are negated, so a
  // start moves while y < thresholds[i] * gcode0; at gcode0 = 0 that means while y < 0.
  const double sign = gcode0 > 0.0f ? 1.0 : -1.0;
  cand[0] = 0;
  // Bounded by lastStart, so with lastStart1 = 4 the first start ends in 0..4.
  while (cand[0] < p.lastStart1 && sign * y > sign * p.thresholds1[cand[0]] * gcode0)
    ++cand[0];
  cand[1] = 0;
  while (cand[1] < p.lastStart2 && sign * x > sign * p.thresholds2[cand[1]] * gcode0)
    ++cand[1];
}

} // namespace

extern "C" {

void G729WindowedAutocorr(const float * x, float * r, int32_t order, float * work)
{
  MulF32(x, G729AnalysisWindow, work, 240);
  // Only order + 1 lags are computed, over the whole 240-sample window.
  AutoCorrF32(work, 240, r, order + 1);
  // Silent input gives r[0] = 0; raising it to 1.0 keeps Levinson-Durbin from seeing zero energy.
  if (r[0] < 1.0f)
    r[0] = 1.0f;
}

void G729APitchSearch(const float * x, const float * h, float * exc, int32_t tMin, int32_t tMax, int32_t subframe,
                      int32_t * lag, int32_t * fraction)
{
  float d[40];
  // d correlates h with the target, so a dot product of d with an excitation candidate is its
  // correlation with the target.
  CrossCorrF32(h, 40, x, 40, d, 40, 0);
  double best = 0;
  int32_t offset = 0;
  G729BestLagCrossCorr(d, exc - tMax, 40, tMax - tMin, &best, &offset);
  *lag = tMax - offset;
  *fraction = 0;
  // From lag 85 up, subframe 0 keeps integer lags with fraction 0, and the vector is built at the
  // integer lag.
  if (subframe == 0 && *lag >= 85) {
    const int32_t at[2] = { *lag, 0 };
    G729AdaptiveCodebookVector(at, exc);
    return;
  }
  // Fractions -1 and +1 replace 0 only with a strictly higher correlation.
  double bestCorr = 0;
  // The integer-lag correlation is read straight from the excitation history before any vector is
  // built.
  for (int32_t i = 0; i < 40; ++i)
    bestCorr += (double)d[i] * exc[i - *lag];
  const int32_t integerLag = *lag;
  // Fraction -1 is tried first. +1 must beat both 0 and -1 strictly, so ties keep the earlier
  // choice.
  for (int32_t f = -1; f <= 1; f += 2) {
    const int32_t at[2] = { integerLag, f };
    G729AdaptiveCodebookVector(at, exc);
    double c = 0;
    DotProductF32ToF64(d, exc, 40, &c);
    if (c > bestCorr) {
      bestCorr = c;
      *fraction = f;
    }
  }
  // The vector of fraction +1 is still in place.
  if (*fraction != 1) {
    const int32_t at[2] = { integerLag, *fraction };
    G729AdaptiveCodebookVector(at, exc);
  }
}

float G729ComputePitchGain(const float * x, const float * y, float * coeff)
{
  double xy = 0, yy = 0;
  DotProductF32ToF64(x, y, 40, &xy);
  DotProductF32ToF64(y, y, 40, &yy);
  // The 0.01 keeps the quotient defined: an all-zero y gives g = 0.
  coeff[0] = (float)(yy + 0.01);
  coeff[1] = (float)(0.01 - 2.0 * xy);
  double g = xy / (yy + 0.01);
  if (g < 0.0)
    g = 0.0;
  if (g > 1.2)
    g = 1.2;
  return (float)g;
}

void G729GainCorrelations(const float * x, const float * y, const float * z, float * coeff)
{
  double zz = 0, xz = 0, yz = 0;
  DotProductF32ToF64(z, z, 40, &zz);
  DotProductF32ToF64(x, z, 40, &xz);
  DotProductF32ToF64(y, z, 40, &yz);
  coeff[2] = (float)(zz + 0.01);
  coeff[3] = (float)(-2.0 * (xz + 0.01));
  coeff[4] = (float)(2.0 * (yz + 0.01));
}

void G729GainPreselect(const float * best, float gcode0, int32_t * cand)
{
  // Starts range 0..4 and 0..8.
  static const GainPreselection preselection = { G729GainPreselectCoefficients, -0.032623, G729GainThresholds1, 4,
                                                 G729GainThresholds2, 8 };
  Preselect(preselection, best, gcode0, cand);
}

void G729GainPreselectLowRate(const float * best, float gcode0, int32_t * cand)
{
  static const GainPreselection preselection = { G729LowRateGainPreselectCoefficients, -0.027599,
                                                 G729LowRateGainThresholds1, 2, G729LowRateGainThresholds2, 2 };
  Preselect(preselection, best, gcode0, cand);
}

int32_t G729QuantizeGains(const float * code, const float * coeff, int32_t tame, int32_t lowRate, float * pastEnergies,
                          float * gp, float * gc)
{
  // best is the zero-derivative point of coeff[0] gp² + coeff[1] gp + coeff[2] gc² + coeff[3] gc +
  // coeff[4] gp gc. A zero determinant leaves both gains at 0.
  const float gcode0 = G729PredictCodeGain(code, pastEnergies);
  const double a = coeff[0], b = coeff[1], c = coeff[2], d = coeff[3], e = coeff[4];
  const double det = e * e - 4.0 * a * c;
  float best[2] = { 0.0f, 0.0f };
  if (det != 0.0) {
    best[0] = (float)((2.0 * c * b - e * d) / det);
    best[1] = (float)((2.0 * a * d - e * b) / det);
  }
  // Taming caps the optimal pitch gain at 0.94 before preselection.
  if (tame && best[0] > 0.94f)
    best[0] = 0.94f;
  int32_t cand[2], index[2];
  if (lowRate) {
    G729GainPreselectLowRate(best, gcode0, cand);
    G729GainQuantizeSmall(coeff, gcode0, cand, index, tame);
    *gp = G729GainCodebook1Small[2 * index[0]] + G729GainCodebook2Small[2 * index[1]];
    const float gamma = G729GainCodebook1Small[2 * index[0] + 1] + G729GainCodebook2Small[2 * index[1] + 1];
    *gc = gamma * gcode0;
    // The small codebooks reach corrections near 0, whose logarithm would
    // hold the predicted gain down for frames.
    G729UpdatePastEnergies(pastEnergies, gamma < 0.2f ? 0.2f : gamma);
    // The first map fills the upper bits (times 8 here, times 16 at 8 kbit/s).
    return G729LowRateGainMap1[index[0]] * 8 + G729LowRateGainMap2[index[1]];
  }
  G729GainPreselect(best, gcode0, cand);
  G729GainQuantize(coeff, gcode0, cand, index, tame);
  *gp = G729GainCodebook1[2 * index[0]] + G729GainCodebook2[2 * index[1]];
  const float gamma = G729GainCodebook1[2 * index[0] + 1] + G729GainCodebook2[2 * index[1] + 1];
  *gc = gamma * gcode0;
  G729UpdatePastEnergies(pastEnergies, gamma);
  return G729GainMap1[index[0]] * 16 + G729GainMap2[index[1]];
}

int32_t G729EncodeFrame(G729EncoderState * s, const int16_t * samples, uint8_t * out, int32_t mode, int32_t * type)
{
  if (!s || !samples || !out || !type)
    return G729NullPointer;
  if (s->size < 1)
    return G729BadSize;
  // Kind 1 leaves the backward analysis's window state unset.
  if (s->tag != G729EncoderTag || G729ModeRateIndex(mode) < 0 || (mode == 3 && s->kind == 1))
    return G729BadKindOrTag;

  const engine::DenormalsFlushed flushed;
  Scratch area(s->scratch.cursor);
  Buffer<float> work(area, 240, vectorAlign);
  Buffer<float> aq(area, 22, vectorAlign);   // quantised filters of both subframes
  // Sized for the longest field list, that of 11.8 kbit/s.
  Buffer<int32_t> params(area, G729HighRateForwardFields);   // the longest list

  if (++s->frameCount == -32768)   // wraps from 32767 to 256
    s->frameCount = 256;
  // The new samples go to speech[160..239] and are high-passed in place with the stored biquad
  // state.
  float * newSpeech = s->speech + 160;
  ConvertI16ToF32(samples, newSpeech, 80);
  G729BiquadRun(s->preprocess, newSpeech, 80);

  float r[13];
  // Order 12 is computed. rSaved keeps r[0..10] before the lag window for DTX, and only r[1..12]
  // are lag-windowed.
  G729WindowedAutocorr(s->speech, r, 12, work.get());
  float rSaved[11];
  memcpy(rSaved, r, sizeof rSaved);
  for (int32_t i = 1; i <= 12; ++i)
    r[i] *= G729LagWindow[i - 1];

  float a[11], k[10], err;
  // An unstable filter is replaced by the stored one and its first two reflection coefficients,
  // and the stored values stay unchanged. A stable one becomes the new stored filter.
  if (G729LevinsonDurbin(r, 10, a, k, &err) == EngineUnstableFilter) {
    memcpy(a, s->prevLpc, sizeof a);
    k[0] = s->prevReflection[0];
    k[1] = s->prevReflection[1];
  } else {
    memcpy(s->prevLpc, a, sizeof a);
    s->prevReflection[0] = k[0];
    s->prevReflection[1] = k[1];
  }
  float lspNew[10];
  // Mode 1 searches the coarse grid, the other modes the fine one.
  if (mode == 1)
    G729LpcToLsp(a, s->prevLsp, lspNew);
  else
    G729LpcToLspFine(a, s->prevLsp, lspNew);

  // The coded frame is speech[120..199]; speech[200..239] serve as lookahead in the window.
  const float * speechFrame = s->speech + 120;
  float * exc = s->excitation + 154;
  float * wsp = s->weightedSpeech + 143;
  if (s->vad == 1) {
    float lsf[10];
    G729LspToLsf(lspNew, lsf, 10);
    int32_t decision = 1;
    float energy = 0.0f;
    // The VAD reads the second reflection coefficient, the LSF and the lag-windowed
    // autocorrelation.
    G729Vad(static_cast<G729VadState *>(s->vadState), k[1], lsf, r, speechFrame, s->frameCount, s->prevDecisions[0],
            s->prevDecisions[1], &decision, &energy);
    if (mode != 1)
      G729MusicDetect(s, mode, r[0], k, &decision, energy, static_cast<G729MusicDetector *>(s->musicState));
    // DTX takes the decision after music detection has had its say.
    G729DtxUpdateAutocorr(static_cast<G729DtxState *>(s->dtxState), rSaved, decision);
    if (!decision) {
      if (mode == 1) {
        G729AEncodeInactiveFrame(s, exc, wsp, speechFrame, params.get());
        // Mode 1 updates prevLsp here; the full path does it in G729EncodeSilenceFull.
        memcpy(s->prevLsp, lspNew, sizeof lspNew);
      } else {
        G729EncodeSilenceFull(s, a, k, lspNew, params.get());
      }
      // The next speech frame starts from minimum sharpening and the forward LPC mode.
      s->sharp = 0.2f;
      s->prevLpcMode = 0;
      ShiftHistories(s);
      *type = params[0] == G729FrameSid ? G729FrameSid : G729FrameUntransmitted;
      // Only an SID writes bytes; an untransmitted frame leaves out untouched.
      if (*type == G729FrameSid)
        G729PackFrame(G729FrameSid, params.get() + 1, out);
      return 0;
    }
    // Each active frame resets the noise seed, so every inactive run begins from the same seed.
    s->noiseSeed = 11111;
    s->prevDecisions[1] = s->prevDecisions[0];
    s->prevDecisions[0] = decision;
  }

  if (mode != 1) {
    Buffer<float> full(area, G729FullFrameWorkFloats, vectorAlign);
    G729EncodeSpeechFull(s, mode, a, k, lspNew, params.get(), full.get());
    ShiftHistories(s);
    *type = G729ModeRateIndex(mode) + 2;
    G729PackFrame(*type, params.get(), out);
    return 0;
  }

  // Quantisation and interpolation of the LSP.
  float residualLsf[10], lspQ[10], lspMid[10];
  // The two LSP words land in params[0..1]; the subframe fields follow from params[2].
  G729LspQuantizeFromCos(lspNew, s->lsfMemory, residualLsf, lspQ, params.get());
  G729LspShiftMemory(s->lsfMemory, residualLsf);
  G729WeightedSum(s->prevQuantizedLsp, 0.5f, lspQ, 0.5f, lspMid, 10);
  G729LspToLpc(lspMid, aq.get());
  G729LspToLpc(lspQ, aq.get() + 11);
  memcpy(s->prevLsp, lspNew, sizeof lspNew);
  memcpy(s->prevQuantizedLsp, lspQ, sizeof lspQ);
  // The same backward-tracking updates as a forward frame of the full path, so the state stays
  // consistent if the mode changes.
  s->stationarity = s->stationarity > 10000 ? (int16_t)(s->stationarity - 2621) : s->stationarity;
  s->blendFactor = 1.1f;
  s->prevLpcMode = 0;
  s->backwardDominant = 0;

  // Residual and weighted speech of the frame, the open-loop lag.
  float ap[2][11], tilted[11];
  for (int32_t sub = 0; sub < 2; ++sub) {
    const float * q = aq.get() + 11 * sub;
    WeightingFilters(q, ap[sub], tilted);
    // The residual is written into exc, where the pitch search reads and overwrites it.
    G729Residual(q, speechFrame + 40 * sub, exc + 40 * sub);
    WeightSubframe(tilted, exc + 40 * sub, wsp + 40 * sub, s->weightedSynthesisMemory);
  }
  int32_t openLoop = 0;
  G729OpenLoopPitch(wsp, &openLoop);
  // Seven lags around the open-loop lag, clamped to 20..143. Example: open-loop 21 gives 20..26,
  // and open-loop 142 gives 137..143.
  int32_t tMin = openLoop - 3 < 20 ? 20 : openLoop - 3;
  int32_t tMax = tMin + 6;
  if (tMax > 143) {
    tMax = 143;
    tMin = 137;
  }

  Buffer<float> h(area, 40, vectorAlign);
  Buffer<float> x(area, 40, vectorAlign);
  Buffer<float> y1(area, 40, vectorAlign);
  Buffer<float> x2(area, 40, vectorAlign);
  Buffer<float> d(area, 40, vectorAlign);
  Buffer<float> code(area, 40, vectorAlign);
  Buffer<float> z(area, 40, vectorAlign);
  Buffer<float> rr(area, G729_CORR_MATRIX_SIZE, vectorAlign);
  int32_t * field = params.get() + 2;
  for (int32_t sub = 0; sub < 2; ++sub) {
    float * e = exc + 40 * sub;
    float unit[40] = { 1.0f };
    // A unit impulse through 1/Ap gives h.
    G729SynthesisFilter(ap[sub], 10, unit, h.get(), 40, s->zeroMemoryA);
    // The target continues from the weighted error the previous subframe left in errorMemory.
    G729SynthesisFilter(ap[sub], 10, e, x.get(), 40, s->errorMemory);
    int32_t lag = 0, fraction = 0;
    G729APitchSearch(x.get(), h.get(), e, tMin, tMax, sub, &lag, &fraction);
    // The index is absolute in subframe 0; in subframe 1 it is relative to that subframe's own
    // tMin.
    const int32_t index = G729LagIndex(sub, lag, fraction, tMin, 0);
    *field++ = index;
    if (sub == 0) {
      *field++ = G729PitchParity(index);
      // Subframe 1 searches ten lags from lag - 5. Example: lag 60 gives 55..64.
      tMin = lag - 5 < 20 ? 20 : lag - 5;
      tMax = tMin + 9;
      if (tMax > 143) {
        tMax = 143;
        tMin = 134;
      }
    }
    // The search left the adaptive vector in e; y1 is that vector filtered from zero state.
    G729SynthesisFilter(ap[sub], 10, e, y1.get(), 40, s->zeroMemoryA);
    float coeff[5];
    float gp = G729ComputePitchGain(x.get(), y1.get(), coeff);
    const int32_t tame = G729TamingTest(s->tamingErrors, lag, fraction);
    if (tame && gp > 0.95f)
      gp = 0.95f;
    // The codebook target is x less the pitch contribution.
    G729UpdateTarget(gp, y1.get(), x.get(), x2.get());
    // For lags under 40, h and later the code vector are sharpened with the same factor, so the
    // search and the excitation agree.
    if (lag < 40)
      G729PitchSharpen(s->sharp, lag, h.get() + lag, 40 - lag);
    CrossCorrF32(h.get(), 40, x2.get(), 40, d.get(), 40, 0);
    G729CorrMatrix(h.get(), rr.get());
    int32_t pulses[2];
    // Writes the two pulse fields; pulses[0] alone rebuilds the filtered vector z.
    G729AcelpSearchFast(d.get(), rr.get(), code.get(), pulses);
    G729FilteredCodevector(pulses[0], code.get(), h.get(), z.get());
    if (lag < 40)
      G729PitchSharpen(s->sharp, lag, code.get() + lag, 40 - lag);
    *field++ = pulses[0];
    *field++ = pulses[1];
    G729GainCorrelations(x.get(), y1.get(), z.get(), coeff);
    float gc = 0.0f;
    *field++ = G729QuantizeGains(code.get(), coeff, tame, 0, s->pastEnergies, &gp, &gc);
    // Clamped to 0.2..0.7945, the quantised pitch gain becomes the next subframe's sharpening.
    s->sharp = gp < 0.2f ? 0.2f : gp > 0.7945f ? 0.7945f : gp;
    // The excitation becomes gp times the adaptive vector plus gc times the code vector, in place.
    G729WeightedSum(e, gp, code.get(), gc, e, 40);
    G729TamingUpdate(s->tamingErrors, gp, lag);
    // The last 10 samples of the weighted error start the next subframe's target.
    for (int32_t i = 0; i < 10; ++i)
      s->errorMemory[i] = x[30 + i] - gp * y1[30 + i] - gc * z[30 + i];
  }
  ShiftHistories(s);
  *type = G729FrameSpeech;
  // The list holds both LSP words at its head, then the subframe fields.
  G729PackFrame(G729FrameSpeech, params.get(), out);
  return 0;
}

} // extern "C"
