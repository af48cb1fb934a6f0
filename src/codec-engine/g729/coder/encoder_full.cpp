#include "codec-engine/g729/coder/encoder_full.h"

#include "codec-engine/g729/adaptive_codebook/adaptive_codebook.h"
#include "codec-engine/g729/codebook_search/codebook_search.h"
#include "codec-engine/g729/coder/bitstream.h"
#include "codec-engine/g729/coder/coder_steps.h"
#include "codec-engine/g729/coder/dtx.h"
#include "codec-engine/g729/coder/encoder.h"
#include "codec-engine/g729/lsp_conversion/lsp_frequencies.h"
#include "codec-engine/g729/coder/full_pitch.h"
#include "codec-engine/g729/full_search/full_search.h"
#include "codec-engine/g729/lsp_codebook/lsp_steps.h"
#include "codec-engine/g729/lsp_quantize/lsp_quantize.h"
#include "codec-engine/g729/lsp_to_lpc/lsp_to_lpc.h"
#include "codec-engine/g729/synthesis/synthesis_filter.h"
#include "codec-engine/primitives/arithmetic.h"
#include "codec-engine/primitives/correlation.h"
#include "codec-engine/primitives/filter.h"

#include <math.h>
#include <string.h>

namespace {

const int32_t Order = 10;
// The filter memories keep 30 samples, the newest last; order 10 reads the
// newest 10.
const int32_t MemoryTail = 30 - Order;

void KeepLast30(float * memory, const float * x)
{
  memcpy(memory, x + 10, 30 * sizeof(float));
}

void Lsf(const float * lsp, float * lsf)
{
  G729LspToLsf(lsp, lsf, Order);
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

// The weighted signal of a subframe: x (10 samples of history before it)
// through Ap1 and then 1/Ap2 with a 30-sample memory, which keeps the output's
// last 30 samples.
void Weight(const float * ap1, const float * ap2, const float * x, float * out, float * memory)
{
  float numerator[40];
  ConvolveF32(ap1, 11, x, 40 + Order, numerator, 40, Order);
  G729SynthesisFilter(ap2, Order, numerator, out, 40, memory + MemoryTail);
  KeepLast30(memory, out);
}

// The frame's unquantised filters of both subframes (the average of the
// previous and new LSP, then the frame's own) and the subframes' LSF; the
// backward-LPC bookkeeping of a forward frame.
void ForwardFrame(G729EncoderState * s, const float * a, const float * lspNew, float * filters, float * lsf)
{
  float lspMid[10];
  G729WeightedSum(s->prevLsp, 0.5f, lspNew, 0.5f, lspMid, Order);
  G729LspToLpc(lspMid, filters);
  memcpy(filters + 11, a, 11 * sizeof(float));
  Lsf(lspMid, lsf);
  Lsf(lspNew, lsf + 10);
  s->stationarity = s->stationarity > 10000 ? static_cast<int16_t>(s->stationarity - 2621) : s->stationarity;
  s->blendFactor = 1.1f;
  s->prevLpcMode = 0;
  s->backwardDominant = 0;
  memmove(s->backwardHistory, s->backwardHistory + 80, 65 * sizeof(float));
  memcpy(s->prevLsp, lspNew, sizeof s->prevLsp);
}

} // namespace

extern "C" {

void G729EncodeInactiveFrame(G729EncoderState * s, int32_t * params, float * excitation, const float * filters,
                             float * weightedSpeech, const float * gammas, const float * speech)
{
  float aq[22];
  G729DtxEncode(s, excitation, aq, params);
  s->prevDecisions[1] = s->prevDecisions[0];
  s->prevDecisions[0] = 0;
  for (int32_t sub = 0; sub < 2; ++sub) {
    float ap1[11], ap2[11], weightedError[40];
    G729WeightLpc(filters + 11 * sub, gammas[2 * sub], ap1, Order);
    G729WeightLpc(filters + 11 * sub, gammas[2 * sub + 1], ap2, Order);
    Weight(ap1, ap2, speech + 40 * sub, weightedSpeech + 40 * sub, s->weightedSynthesisMemory);
    float * synthesis = s->backwardHistory + 65 + 40 * sub;
    G729SynthesisFilter(aq + 11 * sub, Order, excitation + 40 * sub, synthesis, 40, s->synthesisMemory + MemoryTail);
    KeepLast30(s->synthesisMemory, synthesis);
    float * error = s->residualMemory + 30;
    for (int32_t i = 0; i < 40; ++i)
      error[i] = speech[40 * sub + i] - synthesis[i];
    Weight(ap1, ap2, error, weightedError, s->errorMemory);
    memmove(s->residualMemory, s->residualMemory + 40, 30 * sizeof(float));
    memmove(s->pitchGainHistory + 1, s->pitchGainHistory, 4 * sizeof(float));
    s->pitchGainHistory[0] = 0.5f;
  }
}

void G729EncodeSilenceFull(G729EncoderState * s, const float * a, const float * k, const float * lspNew,
                           int32_t * params)
{
  float filters[22], lsf[20], gammas[4];
  ForwardFrame(s, a, lspNew, filters, lsf);
  G729WeightingGammas(s, k, lsf, gammas);
  G729EncodeInactiveFrame(s, params, s->excitation + 154, filters, s->weightedSpeech + 143, gammas, s->speech + 120);
  memset(s->prevInterpolationFilter, 0, sizeof s->prevInterpolationFilter);
  memcpy(s->prevInterpolationFilter, filters + 11, 11 * sizeof(float));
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

void G729EncodeSpeechFull(G729EncoderState * s, const float * a, const float * k, const float * lspNew,
                          int32_t * fields, float * work)
{
  float * aUnquantized = work;       // 2 x 11
  float * aq = work + 32;            // 2 x 11
  float * h = work + 64;
  float * x = work + 128;
  float * y = work + 192;
  float * x2 = work + 256;
  float * d = work + 320;
  float * code = work + 384;
  float * z = work + 448;
  float * scratch = work + 512;
  float * rr = work + 608;

  // Quantisation and interpolation of the LSP.
  float residualLsf[10], lspQ[10], lspMidQ[10], lsf[20];
  G729LspQuantizeFromCos(lspNew, s->lsfMemory, residualLsf, lspQ, fields);
  G729WeightedSum(s->prevQuantizedLsp, 0.5f, lspQ, 0.5f, lspMidQ, Order);
  G729LspToLpc(lspMidQ, aq);
  G729LspToLpc(lspQ, aq + 11);
  ForwardFrame(s, a, lspNew, aUnquantized, lsf);
  memcpy(s->prevQuantizedLsp, lspQ, sizeof s->prevQuantizedLsp);
  G729LspShiftMemory(s->lsfMemory, residualLsf);

  float gammas[4];
  G729WeightingGammas(s, k, lsf, gammas);
  memset(s->prevInterpolationFilter, 0, sizeof s->prevInterpolationFilter);
  memcpy(s->prevInterpolationFilter, aq + 11, 11 * sizeof(float));
  memset(s->impulseInput, 0, sizeof s->impulseInput);

  // Weighted speech and the open-loop lag.
  const float * speech = s->speech + 120;
  float * exc = s->excitation + 154;
  float * wsp = s->weightedSpeech + 143;
  float ap1[2][11], ap2[2][11];
  for (int32_t sub = 0; sub < 2; ++sub) {
    G729WeightLpc(aUnquantized + 11 * sub, gammas[2 * sub], ap1[sub], Order);
    G729WeightLpc(aUnquantized + 11 * sub, gammas[2 * sub + 1], ap2[sub], Order);
    Weight(ap1[sub], ap2[sub], speech + 40 * sub, wsp + 40 * sub, s->weightedSynthesisMemory);
  }
  const int32_t openLoop = G729OpenLoopPitchFull(wsp);
  G729PushOpenLoopLag(s, openLoop);
  int32_t tMin, tMax;
  Range(openLoop, 3, 6, &tMin, &tMax);

  int32_t * field = fields + 2;
  const float zeros[30] = {};
  for (int32_t sub = 0; sub < 2; ++sub) {
    const float * q = aq + 11 * sub;
    float * e = exc + 40 * sub;
    // Impulse response of Ap1 / (Aq Ap2).
    float unit[40] = {};
    memcpy(unit, ap1[sub], 11 * sizeof(float));
    G729SynthesisFilter(q, Order, unit, h, 40, zeros);
    G729SynthesisFilter(ap2[sub], Order, h, h, 40, zeros);
    // Residual, and the target through 1/Aq, Ap1 and 1/Ap2.
    G729Residual(q, speech + 40 * sub, e);
    float * error = s->residualMemory + 30;
    G729SynthesisFilter(q, Order, e, error, 40, s->residualMemory + MemoryTail);
    ConvolveF32(ap1[sub], 11, error, 40 + Order, scratch, 40, Order);
    G729SynthesisFilter(ap2[sub], Order, scratch, x, 40, s->errorMemory + MemoryTail);

    int32_t lag = 0, fraction = 0;
    G729PitchSearch(x, h, e, tMin, tMax, sub, 0, &lag, &fraction);
    if (sub == 0) {
      const int32_t index = lag <= 85 ? 3 * lag + fraction - 58 : lag + 112;
      *field++ = index;
      *field++ = G729PitchParity(index);
      Range(lag, 5, 9, &tMin, &tMax);
    } else {
      *field++ = 3 * (lag - tMin) + fraction + 2;
    }
    ConvolveF32(h, 40, e, 40, y, 40, 0);
    float coeff[5];
    float gp = G729ComputePitchGain(x, y, coeff);
    const int32_t tame = G729TamingTest(s->tamingErrors, lag, fraction);
    if (tame && gp > 0.95f)
      gp = 0.95f;
    G729UpdateTarget(gp, y, x, x2);
    if (lag < 40)
      G729PitchSharpen(s->sharp, lag, h + lag, 40 - lag);
    CrossCorrF32(h, 40, x2, 40, d, 40, 0);
    G729CorrMatrix(h, rr);
    int32_t pulses[2];
    G729AcelpSearch(d, rr, code, pulses, &s->codebookBudget, 40 * sub);
    G729FilteredCodevector(pulses[0], code, h, z);
    if (lag < 40)
      G729PitchSharpen(s->sharp, lag, code + lag, 40 - lag);
    *field++ = pulses[0];
    *field++ = pulses[1];
    G729GainCorrelations(x, y, z, coeff);
    float gc = 0.0f;
    *field++ = G729QuantizeGains(code, coeff, tame, s->pastEnergies, &gp, &gc);
    memmove(s->pitchGainHistory + 1, s->pitchGainHistory, 4 * sizeof(float));
    s->pitchGainHistory[0] = gp;
    s->sharp = gp < 0.2f ? 0.2f : gp > 0.7945f ? 0.7945f : gp;
    G729WeightedSum(e, gp, code, gc, e, 40);
    G729TamingUpdate(s->tamingErrors, gp, lag);

    // Memories: reconstructed speech, its error against the speech, and the
    // weighted error.
    float * synthesis = s->backwardHistory + 65 + 40 * sub;
    G729SynthesisFilter(q, Order, e, synthesis, 40, s->synthesisMemory + MemoryTail);
    KeepLast30(s->synthesisMemory, synthesis);
    for (int32_t i = 0; i < 30; ++i)
      s->residualMemory[i] = speech[40 * sub + 10 + i] - synthesis[10 + i];
    for (int32_t i = 0; i < 30; ++i)
      s->errorMemory[i] = x[10 + i] - gp * y[10 + i] - gc * z[10 + i];
  }
}

} // extern "C"
