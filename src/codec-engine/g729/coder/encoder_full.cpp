#include "codec-engine/g729/coder/encoder_full.h"

#include "codec-engine/g729/codebook_search/codebook_search.h"
#include "codec-engine/g729/coder/backward_lpc.h"
#include "codec-engine/g729/coder/bitstream.h"
#include "codec-engine/g729/coder/coder_steps.h"
#include "codec-engine/g729/coder/coder_tables.h"
#include "codec-engine/g729/coder/dtx.h"
#include "codec-engine/g729/coder/encoder.h"
#include "codec-engine/g729/coder/full_pitch.h"
#include "codec-engine/g729/coder/lpc_mode.h"
#include "codec-engine/g729/full_search/full_search.h"
#include "codec-engine/g729/high_rate_search/high_rate_search.h"
#include "codec-engine/g729/hybrid_window/hybrid_window.h"
#include "codec-engine/g729/low_rate_search/low_rate_search.h"
#include "codec-engine/g729/lsp_codebook/lsp_steps.h"
#include "codec-engine/g729/lsp_conversion/lsp_frequencies.h"
#include "codec-engine/g729/lsp_quantize/lsp_quantize.h"
#include "codec-engine/g729/lsp_to_lpc/lsp_to_lpc.h"
#include "codec-engine/g729/synthesis/synthesis_filter.h"
#include "codec-engine/primitives/correlation.h"
#include "codec-engine/primitives/filter.h"

#include <math.h>
#include <new>
#include <string.h>

namespace {

const int32_t Order = 10;
const int32_t BackwardLength = G729BackwardOrder + 1;
// The filter memories keep 30 samples, the newest last; a filter of order p
// reads the newest p.
const int32_t MemoryLength = 30;

// The frame's work arrays, carved from the scratch bank.
struct FullFrameWork
{
  alignas(32) float h[40];          // impulse response of the weighted synthesis filter
  alignas(32) float x[40];          // target of the pitch search
  alignas(32) float y[40];          // the adaptive vector filtered
  alignas(32) float x2[40];         // target of the codebook search
  alignas(32) float d[40];          // x2 correlated with h
  alignas(32) float code[40];       // code vector
  alignas(32) float z[40];          // the code vector filtered
  alignas(32) float residual[40];   // mode 3: the LPC residual, then the excitation-domain target
  alignas(32) float rr[G729_CORR_MATRIX_SIZE];
};
static_assert(sizeof(FullFrameWork) <= G729FullFrameWorkFloats * sizeof(float), "work larger than its room");
static_assert(G729_LOW_RATE_MATRIX_SIZE <= G729_CORR_MATRIX_SIZE, "low-rate matrix larger than its room");

// The filters of a frame's two subframes.
struct FrameFilters
{
  float unquantized[2][11];
  float quantized[2][11];
  float backward[2][BackwardLength];   // mode 3, blended
  float lsf[20];                        // of the unquantised filters
  const float * synthesis[2];           // Aq(z) of the frame's LPC mode
  const float * weighting[2];           // what the perceptual weighting derives from
  int32_t synthesisOrder;
  int32_t weightingOrder;
  float gammas[4];                      // gamma1, gamma2 of each subframe
};

float * Tail(float * memory, int32_t order)
{
  return memory + MemoryLength - order;
}

void KeepLast30(float * memory, const float * x)
{
  memcpy(memory, x + 40 - MemoryLength, MemoryLength * sizeof(float));
}

void Lsf(const float * lsp, float * lsf)
{
  G729LspToLsf(lsp, lsf, Order);
}

// The residual of 40 samples x (order samples of history before it).
void Residual(const float * a, int32_t order, const float * x, float * out)
{
  ConvolveF32(a, order + 1, x, 40 + order, out, 40, order);
}

// The search range around a lag: lag - back (at least 20) and width more,
// at most 143.
void Range(int32_t lag, int32_t back, int32_t width, int32_t * tMin, int32_t * tMax)
{
  *tMin = lag - back < 20 ? 20 : lag - back;
  *tMax = *tMin + width;
  if (*tMax > 143) {
    *tMax = 143;
    *tMin = 143 - width;
  }
}

// x (order samples of history before it) through Ap1 and then 1/Ap2 from
// a 30-sample memory.
void WeightingFilter(const float * ap1, const float * ap2, int32_t order, const float * x, float * out,
                     float * memory)
{
  float numerator[40];
  ConvolveF32(ap1, order + 1, x, 40 + order, numerator, 40, order);
  G729SynthesisFilter(ap2, order, numerator, out, 40, Tail(memory, order));
}

// The weighted signal of a subframe; the memory keeps its last 30 samples.
void Weight(const float * ap1, const float * ap2, int32_t order, const float * x, float * out, float * memory)
{
  WeightingFilter(ap1, ap2, order, x, out, memory);
  KeepLast30(memory, out);
}

// The unquantised filters of both subframes and their LSF. After a backward
// frame there is no forward filter to interpolate from: both take the new
// LSP. Otherwise subframe 1 takes the mean of the previous and new LSP and
// subframe 2 the frame's own filter.
void UnquantizedFilters(const G729EncoderState * s, const float * a, const float * lspNew, float * filters,
                        float * lsf)
{
  if (s->prevLpcMode == G729LpcBackward) {
    G729LspToLpc(lspNew, filters);
    memcpy(filters + 11, filters, 11 * sizeof(float));
    Lsf(lspNew, lsf);
    memcpy(lsf + 10, lsf, 10 * sizeof(float));
    return;
  }
  float lspMid[10];
  G729WeightedSum(s->prevLsp, 0.5f, lspNew, 0.5f, lspMid, Order);
  G729LspToLpc(lspMid, filters);
  memcpy(filters + 11, a, 11 * sizeof(float));
  Lsf(lspMid, lsf);
  Lsf(lspNew, lsf + 10);
}

// The quantised filters of both subframes, interpolated as the unquantised.
void QuantizedFilters(const G729EncoderState * s, const float * lspQ, float * filters)
{
  float lspMid[10];
  const float * first = lspQ;
  if (s->prevLpcMode != G729LpcBackward) {
    G729WeightedSum(s->prevQuantizedLsp, 0.5f, lspQ, 0.5f, lspMid, Order);
    first = lspMid;
  }
  G729LspToLpc(first, filters);
  G729LspToLpc(lspQ, filters + 11);
}

// The backward-LPC tracking of a frame that has no choice of LPC mode.
void ForwardTracking(G729EncoderState * s)
{
  s->stationarity = s->stationarity > 10000 ? static_cast<int16_t>(s->stationarity - 2621) : s->stationarity;
  s->blendFactor = 1.1f;
  s->backwardDominant = 0;
}

// The end of a frame's LPC analysis: the reconstructed-speech history makes
// room for this frame's, and the new LSP becomes the previous.
void EndLpcAnalysis(G729EncoderState * s, const float * lspNew)
{
  memmove(s->backwardHistory, s->backwardHistory + 80, (G729HybridWindowLength - 80) * sizeof(float));
  memcpy(s->prevLsp, lspNew, sizeof s->prevLsp);
}

// The filter the next frame interpolates or blends from, order 30.
void KeepInterpolationFilter(G729EncoderState * s, const float * filter, int32_t order)
{
  memset(s->prevInterpolationFilter, 0, sizeof s->prevInterpolationFilter);
  memcpy(s->prevInterpolationFilter, filter, (order + 1) * sizeof(float));
}

// A forward frame synthesises through the quantised filters and weights by
// the adaptive factors.
void ForwardWeighting(G729EncoderState * s, const float * k, FrameFilters * f)
{
  G729WeightingGammas(s, k, f->lsf, f->gammas);
  for (int32_t sub = 0; sub < 2; ++sub) {
    f->synthesis[sub] = f->quantized[sub];
    f->weighting[sub] = s->backwardDominant ? f->quantized[sub] : f->unquantized[sub];
  }
  f->synthesisOrder = f->weightingOrder = Order;
  KeepInterpolationFilter(s, f->quantized[1], Order);
  memset(s->impulseInput, 0, sizeof s->impulseInput);
}

// A backward frame synthesises through the backward filters; while backward
// frames dominate they also give the weighting, else the forward analysis
// does.
void BackwardWeighting(G729EncoderState * s, FrameFilters * f)
{
  const bool dominant = s->backwardDominant != 0;
  for (int32_t sub = 0; sub < 2; ++sub) {
    f->synthesis[sub] = f->backward[sub];
    f->weighting[sub] = dominant ? f->backward[sub] : f->unquantized[sub];
    f->gammas[2 * sub] = dominant ? 0.98f : 0.9f;
    f->gammas[2 * sub + 1] = 0.4f;
  }
  f->synthesisOrder = G729BackwardOrder;
  f->weightingOrder = dominant ? G729BackwardOrder : Order;
  KeepInterpolationFilter(s, f->backward[1], G729BackwardOrder);
}

// h of Ap1(z) / (Aq(z) Ap2(z)): the numerator's coefficients, then zeros,
// through both all-pole filters from rest.
void ImpulseResponse(const float * ap1, const float * ap2, int32_t weightingOrder, const float * aq,
                     int32_t synthesisOrder, float * h)
{
  static const float rest[MemoryLength] = {};
  float numerator[40] = {};
  memcpy(numerator, ap1, (weightingOrder + 1) * sizeof(float));
  G729SynthesisFilter(aq, synthesisOrder, numerator, h, 40, rest);
  G729SynthesisFilter(ap2, weightingOrder, h, h, 40, rest);
}

// The fixed codebook of the mode: writes code, z and the mode's index
// fields, and returns the field after them.
int32_t * FixedCodebook(G729EncoderState * s, int32_t mode, int32_t lpcMode, int32_t sub, float gp,
                        const float * adaptive, FullFrameWork * w, int32_t * field)
{
  switch (mode) {
  case 2:
    G729CorrMatrixLowRate(w->h, w->rr);
    G729AcelpSearchLowRate(w->d, w->rr, w->h, w->code, w->z, field);
    return field + 2;
  case 3:
    // The pulse signs also follow the target in the excitation domain: the
    // residual less the adaptive contribution.
    G729UpdateTarget(gp, adaptive, w->residual, w->residual);
    G729AcelpSearchHighRate(lpcMode, w->d, w->residual, w->h, w->code, w->z, field);
    return field + 5;
  default:
    G729CorrMatrix(w->h, w->rr);
    G729AcelpSearch(w->d, w->rr, w->code, field, &s->codebookBudget, 40 * sub);
    G729FilteredCodevector(field[0], w->code, w->h, w->z);
    return field + 2;
  }
}

// The lag fields of a subframe: the index, and after the first subframe's
// its parity (none at 6.4 kbit/s; at 11.8 kbit/s bit 1 of the index joins
// it).
int32_t * LagFields(int32_t mode, int32_t sub, int32_t lag, int32_t fraction, int32_t tMin, int32_t * field)
{
  const int32_t index = G729LagIndex(sub, lag, fraction, tMin, mode == 2);
  *field++ = index;
  if (sub == 0 && mode != 2)
    *field++ = G729PitchParity(index) ^ (mode == 3 ? (index >> 1) & 1 : 0);
  return field;
}

// The memories a subframe leaves: its reconstructed speech (into the
// backward analysis's history), the error against the speech and the
// weighted error.
void KeepMemories(G729EncoderState * s, const float * aq, int32_t order, int32_t sub, const float * speech,
                  const float * excitation, const FullFrameWork & w, float gp, float gc)
{
  float * synthesis = s->backwardHistory + G729HybridWindowLength - 80 + 40 * sub;
  G729SynthesisFilter(aq, order, excitation, synthesis, 40, Tail(s->synthesisMemory, order));
  KeepLast30(s->synthesisMemory, synthesis);
  for (int32_t i = 0; i < MemoryLength; ++i)
    s->residualMemory[i] = speech[10 + i] - synthesis[10 + i];
  for (int32_t i = 0; i < MemoryLength; ++i)
    s->errorMemory[i] = w.x[10 + i] - gp * w.y[10 + i] - gc * w.z[10 + i];
}

} // namespace

extern "C" {

int32_t G729LagIndex(int32_t subframe, int32_t lag, int32_t fraction, int32_t tMin, int32_t lowRate)
{
  if (subframe == 0)
    return lag <= 85 ? 3 * lag + fraction - 58 : lag + 112;
  const int32_t offset = lag - tMin;
  if (!lowRate)
    return 3 * offset + fraction + 2;
  // Thirds only in the middle of the range, whole lags at its ends.
  return offset < 3 ? offset : offset < 7 ? 3 * offset + fraction - 6 : offset + 6;
}

void G729EncodeInactiveFrame(G729EncoderState * s, int32_t * params, float * excitation, const float * filters,
                             float * weightedSpeech, const float * gammas, const float * speech)
{
  float aq[22];
  G729DtxEncode(s, 0, excitation, aq, params);
  s->prevDecisions[1] = s->prevDecisions[0];
  s->prevDecisions[0] = 0;
  for (int32_t sub = 0; sub < 2; ++sub) {
    float ap1[11], ap2[11], weightedError[40];
    G729WeightLpc(filters + 11 * sub, gammas[2 * sub], ap1, Order);
    G729WeightLpc(filters + 11 * sub, gammas[2 * sub + 1], ap2, Order);
    Weight(ap1, ap2, Order, speech + 40 * sub, weightedSpeech + 40 * sub, s->weightedSynthesisMemory);
    float * synthesis = s->backwardHistory + G729HybridWindowLength - 80 + 40 * sub;
    G729SynthesisFilter(aq + 11 * sub, Order, excitation + 40 * sub, synthesis, 40, Tail(s->synthesisMemory, Order));
    KeepLast30(s->synthesisMemory, synthesis);
    float * error = s->residualMemory + MemoryLength;
    for (int32_t i = 0; i < 40; ++i)
      error[i] = speech[40 * sub + i] - synthesis[i];
    Weight(ap1, ap2, Order, error, weightedError, s->errorMemory);
    memmove(s->residualMemory, s->residualMemory + 40, MemoryLength * sizeof(float));
    memmove(s->pitchGainHistory + 1, s->pitchGainHistory, 4 * sizeof(float));
    s->pitchGainHistory[0] = 0.5f;
  }
}

void G729EncodeSilenceFull(G729EncoderState * s, const float * a, const float * k, const float * lspNew,
                           int32_t * params)
{
  float filters[22], lsf[20], gammas[4];
  UnquantizedFilters(s, a, lspNew, filters, lsf);
  ForwardTracking(s);
  EndLpcAnalysis(s, lspNew);
  G729WeightingGammas(s, k, lsf, gammas);
  G729EncodeInactiveFrame(s, params, s->excitation + 154, filters, s->weightedSpeech + 143, gammas, s->speech + 120);
  KeepInterpolationFilter(s, filters + 11, Order);
}

void G729PushOpenLoopLag(G729EncoderState * s, int32_t lag)
{
  float mean = 0.0f;
  for (int32_t i = 0; i < 4; ++i)
    mean += static_cast<float>(s->lagHistory[i]);
  const int32_t m = static_cast<int32_t>(floorf(mean / 4.0f + 0.5f));
  const int32_t half = lag / 2, third = lag / 3;
  int32_t value = lag;
  if (abs(half - m) <= 2)
    value = half;
  else if (abs(third - m) <= 2)
    value = third;
  memmove(s->lagHistory + 1, s->lagHistory, 4 * sizeof(int32_t));
  s->lagHistory[0] = value;
}

void G729EncodeSpeechFull(G729EncoderState * s, int32_t mode, const float * a, const float * k,
                          const float * lspNew, int32_t * fields, float * work)
{
  FullFrameWork & w = *new (work) FullFrameWork;
  const float * speech = s->speech + 120;
  float * exc = s->excitation + 154;
  float * wsp = s->weightedSpeech + 143;
  int32_t * field = fields;

  // LPC analysis: the quantised forward filter and, in mode 3, the backward
  // filter and the choice between them.
  float quantizedLsf[10], lspQ[10];
  int32_t lspIndices[2];
  G729LspQuantizeFromCos(lspNew, s->lsfMemory, quantizedLsf, lspQ, lspIndices);
  FrameFilters f;
  UnquantizedFilters(s, a, lspNew, f.unquantized[0], f.lsf);
  QuantizedFilters(s, lspQ, f.quantized[0]);
  int32_t lpcMode = G729LpcForward;
  if (mode == 3) {
    G729BackwardLpc(s->backwardHistory, static_cast<float *>(s->hybridWindow), s->prevBackwardRecursion,
                    s->backwardReflection, s->prevAcceptedBackward, f.backward[1]);
    G729SelectLpcMode(s, speech, f.quantized[0], f.backward[0], &lpcMode, lspNew);
    *field++ = lpcMode == G729LpcBackward ? 3 : 0;
  } else {
    ForwardTracking(s);
  }
  EndLpcAnalysis(s, lspNew);
  if (lpcMode == G729LpcForward) {
    memcpy(s->prevQuantizedLsp, lspQ, sizeof s->prevQuantizedLsp);
    G729LspShiftMemory(s->lsfMemory, quantizedLsf);
    *field++ = lspIndices[0];
    *field++ = lspIndices[1];
    ForwardWeighting(s, k, &f);
  } else {
    BackwardWeighting(s, &f);
  }

  // Weighted speech and the open-loop lag.
  const int32_t weightingOrder = f.weightingOrder;
  float ap1[2][BackwardLength], ap2[2][BackwardLength];
  for (int32_t sub = 0; sub < 2; ++sub) {
    G729WeightLpc(f.weighting[sub], f.gammas[2 * sub], ap1[sub], weightingOrder);
    G729WeightLpc(f.weighting[sub], f.gammas[2 * sub + 1], ap2[sub], weightingOrder);
    Weight(ap1[sub], ap2[sub], weightingOrder, speech + 40 * sub, wsp + 40 * sub, s->weightedSynthesisMemory);
  }
  const int32_t openLoop = G729OpenLoopPitchFull(wsp);
  G729PushOpenLoopLag(s, openLoop);
  int32_t tMin, tMax;
  Range(openLoop, 3, 6, &tMin, &tMax);

  for (int32_t sub = 0; sub < 2; ++sub) {
    const float * aq = f.synthesis[sub];
    const int32_t order = f.synthesisOrder;
    const float * subSpeech = speech + 40 * sub;
    float * e = exc + 40 * sub;
    // The target: the residual back through 1/Aq from the error so far,
    // then through the weighting.
    ImpulseResponse(ap1[sub], ap2[sub], weightingOrder, aq, order, w.h);
    Residual(aq, order, subSpeech, e);
    if (mode == 3)
      memcpy(w.residual, e, sizeof w.residual);
    float * error = s->residualMemory + MemoryLength;
    G729SynthesisFilter(aq, order, e, error, 40, Tail(s->residualMemory, order));
    WeightingFilter(ap1[sub], ap2[sub], weightingOrder, error, w.x, s->errorMemory);

    int32_t lag = 0, fraction = 0;
    G729PitchSearch(w.x, w.h, e, tMin, tMax, sub, mode == 2, &lag, &fraction);
    field = LagFields(mode, sub, lag, fraction, tMin, field);
    if (sub == 0)
      Range(lag, 5, 9, &tMin, &tMax);
    ConvolveF32(w.h, 40, e, 40, w.y, 40, 0);
    float coeff[5];
    float gp = G729ComputePitchGain(w.x, w.y, coeff);
    const int32_t tame = G729TamingTest(s->tamingErrors, lag, fraction);
    if (tame && gp > 0.95f)
      gp = 0.95f;
    G729UpdateTarget(gp, w.y, w.x, w.x2);
    if (lag < 40)
      G729PitchSharpen(s->sharp, lag, w.h + lag, 40 - lag);
    CrossCorrF32(w.h, 40, w.x2, 40, w.d, 40, 0);
    field = FixedCodebook(s, mode, lpcMode, sub, gp, e, &w, field);
    if (lag < 40)
      G729PitchSharpen(s->sharp, lag, w.code + lag, 40 - lag);
    G729GainCorrelations(w.x, w.y, w.z, coeff);
    float gc = 0.0f;
    *field++ = G729QuantizeGains(w.code, coeff, tame, mode == 2, s->pastEnergies, &gp, &gc);
    memmove(s->pitchGainHistory + 1, s->pitchGainHistory, 4 * sizeof(float));
    s->pitchGainHistory[0] = gp;
    s->sharp = gp < 0.2f ? 0.2f : gp > 0.7945f ? 0.7945f : gp;
    G729WeightedSum(e, gp, w.code, gc, e, 40);
    G729TamingUpdate(s->tamingErrors, gp, lag);
    KeepMemories(s, aq, order, sub, subSpeech, e, w, gp, gc);
  }
  s->prevLpcMode = lpcMode;
}

} // extern "C"
