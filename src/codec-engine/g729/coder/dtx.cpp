/*
 * Keeps the encoder side of discontinuous transmission in step with what a decoder will rebuild.
 * G729DtxUpdateAutocorr runs on every frame and is called before G729DtxEncode: it stores the
 * frame's autocorrelation and, every second frame, pushes the sum of the last two frames into a
 * three-deep history. On an inactive frame G729DtxEncode derives a filter from the last two
 * frames, decides between an SID and an untransmitted frame, quantises a new SID filter and gain
 * when sending, then produces comfort-noise excitation and interpolated filters.
 * G729AEncodeInactiveFrame runs it for mode 1 and brings the weighted-speech and error memories
 * forward.
 */
#include "codec-engine/g729/coder/dtx.h"
#include "codec-engine/g729/lsp_conversion/lsp_frequencies.h"

#include "codec-engine/g729/coder/coder_steps.h"
#include "codec-engine/g729/coder/coder_tables.h"
#include "codec-engine/g729/levinson/levinson.h"
#include "codec-engine/g729/lsp_conversion/lpc_to_lsp.h"
#include "codec-engine/g729/lsp_to_lpc/lsp_to_lpc.h"
#include "codec-engine/g729/sid_quantize/sid_quantize.h"
#include "codec-engine/g729/synthesis/synthesis_filter.h"

#include <math.h>
#include <string.h>

namespace {

// The smallest normal float; energies and gains at or below it count as zero.
const float tiny = 1.1754944e-38f;

// Drops sums[2], moves sums[0..1] down one, and puts the last two frames' sum in sums[0], so the
// three rows cover six frames.
void ShiftSums(G729DtxState * d)
{
  memmove(d->sums[1], d->sums[0], 2 * sizeof d->sums[0]);
  for (int32_t i = 0; i < 11; ++i)
    d->sums[0][i] = d->autocorr[i] + d->prevAutocorr[i];
}

// The autocorrelation of a filter's coefficients, lag 0 halved.
void FilterAutocorr(const float * a, float * acf)
{
  for (int32_t k = 0; k <= 10; ++k) {
    double s = 0;
    for (int32_t i = 0; i + k <= 10; ++i)
      s += (double)a[i] * a[i + k];
    acf[k] = (float)s;
  }
  // Halving lag 0 makes Distance half the residual energy a^T R a, which is why its callers
  // compare against half an error energy.
  acf[0] *= 0.5f;
}

float Distance(const float * acf, const float * r)
{
  double s = 0;
  for (int32_t i = 0; i <= 10; ++i)
    s += (double)acf[i] * r[i];
  return (float)s;
}

void Lpc(const float * r, const G729EncoderState * s, float * a, float * err)
{
  float k[10];
  // An unstable recursion falls back to the encoder's previous filter.
  if (G729LevinsonDurbin(r, 10, a, k, err) == EngineUnstableFilter)
    memcpy(a, s->prevLpc, 11 * sizeof(float));
}

// Keeps the SID LSF ordered and inside the band. Example: lsf[0] = 0.001 and lsf[1] = 0.05 become
// 0.005 and 0.0834.
void StabilizeSidLsf(float * lsf)
{
  if (lsf[0] < 0.005f)
    lsf[0] = 0.005f;
  for (int32_t i = 0; i < 9; ++i)
    if (lsf[i + 1] - lsf[i] < 0.0784f)
      lsf[i + 1] = lsf[i] + 0.0784f;
  if (lsf[9] > 3.135f)
    lsf[9] = 3.135f;
  if (lsf[8] > lsf[9] - 0.0392f)
    lsf[8] = lsf[9] - 0.0392f;
}

} // namespace

extern "C" {

int32_t G729DtxStateSize(void)
{
  return G729DtxStateBytes;
}

void G729DtxInit(G729DtxState * dtx)
{
  memset(dtx, 0, sizeof *dtx);
}

void G729DtxUpdateAutocorr(G729DtxState * d, const float * r, int32_t decision)
{
  memcpy(d->prevAutocorr, d->autocorr, sizeof d->autocorr);
  memcpy(d->autocorr, r, sizeof d->autocorr);
  // Parity flips on each call; only every second frame may shift, and only when active. Inactive
  // frames shift at the end of G729DtxEncode instead, after the SID has used the older sums.
  if (++d->parity == 2) {
    d->parity = 0;
    if (decision)
      ShiftSums(d);
  }
}

void G729DtxEncode(G729EncoderState * s, int32_t mode, float * excitation, float * aq, int32_t * params)
{
  G729DtxState * d = static_cast<G729DtxState *>(s->dtxState);
  float r[11], current[11];
  for (int32_t i = 0; i < 11; ++i)
    r[i] = d->autocorr[i] + d->prevAutocorr[i];
  // The previous filter stands in when the two-frame energy is at or below tiny.
  memcpy(current, s->prevLpc, sizeof current);
  d->errorEnergies[1] = d->errorEnergies[0];
  if (r[0] > tiny)
    Lpc(r, s, current, &d->errorEnergies[0]);
  else
    d->errorEnergies[0] = 0.0f;

  // The first inactive frame after an active one always sends an SID, and its gain uses one error
  // energy only.
  const bool first = s->prevDecisions[0] == 1;
  bool send;
  float db = 0.0f;
  int32_t energyIndex = 0;
  if (first) {
    d->sinceSid = 0;
    d->energyCount = 1;
    G729ComputeSidGain(d->errorEnergies, 1, &db, &energyIndex);
    send = true;
  } else {
    if (d->energyCount < 2)
      ++d->energyCount;
    G729ComputeSidGain(d->errorEnergies, d->energyCount, &db, &energyIndex);
    // Flags a change when the last SID filter fits r worse than 1.148 times the current error
    // energy, or the gain moved by more than 2 dB. The flag stays set until an SID goes out.
    if (Distance(d->sidFilterAutocorr, r) > 0.5f * 1.1481628f * d->errorEnergies[0] || fabsf(db - d->sidDb) > 2.0f)
      d->changed = 1;
    ++d->sinceSid;
    // sinceSid counts 1, 2, 3 after an SID, so a changed SID goes out at most every third frame.
    send = d->sinceSid >= 3 && d->changed;
    if (d->sinceSid > 3)
      d->sinceSid = 3;
  }

  params[0] = send ? G729FrameSid : G729FrameUntransmitted;
  if (send) {
    d->sinceSid = 0;
    d->changed = 0;
    float sum[11], sid[11], err = 0.0f;
    for (int32_t i = 0; i < 11; ++i)
      sum[i] = d->sums[0][i] + d->sums[1][i] + d->sums[2][i];
    // A flat filter is used when the six-frame energy is at or below tiny.
    memset(sid, 0, sizeof sid);
    sid[0] = 1.0f;
    if (sum[0] > tiny)
      Lpc(sum, s, sid, &err);
    float acf[11];
    FilterAutocorr(sid, acf);
    const float * chosen = sid;
    // The six-frame filter is kept only while it fits the current frame within 1.0966 times its
    // error. Otherwise the current frame's filter is used, and a NaN distance selects it as well.
    if (!(Distance(acf, r) <= 0.5f * 1.0966465f * d->errorEnergies[0])) {
      chosen = current;
      FilterAutocorr(current, acf);
    }
    memcpy(d->sidFilterAutocorr, acf, sizeof acf);
    float lsp[10], lsf[10];
    if (mode == 1)
      G729LpcToLsp(chosen, s->prevQuantizedLsp, lsp);
    else
      G729LpcToLspFine(chosen, s->prevQuantizedLsp, lsp);
    G729LspToLsf(lsp, lsf, 10);
    StabilizeSidLsf(lsf);
    int32_t indices[3];
    G729LspQuantize(lsf, s->lsfMemory, d->sidLsp, indices);
    d->sidDb = db;
    d->sidGain = G729SidGainTable[energyIndex];
    params[1] = indices[0];
    params[2] = indices[1];
    params[3] = indices[2];
    params[4] = energyIndex;
  }

  // Smoothed 7/8 old plus 1/8 target. Example: a noise gain of 8 with an SID gain of 16 gives 9.
  d->noiseGain = first ? d->sidGain : 0.875f * d->noiseGain + 0.125f * d->sidGain;
  if (d->noiseGain < tiny) {
    memset(excitation, 0, 80 * sizeof(float));
    // One update per 40-sample subframe keeps the taming history advancing on silent noise.
    G729TamingUpdate(s->tamingErrors, 0.0f, 41);
    G729TamingUpdate(s->tamingErrors, 0.0f, 41);
  } else {
    G729CngExcitation(d->noiseGain, excitation, &s->noiseSeed, s->tamingErrors, nullptr);
  }

  float mid[10];
  // Subframe 1 lies midway from the previous quantised LSP to the SID LSP. Storing sidLsp as
  // previous makes the next frame interpolate from it.
  G729WeightedSum(s->prevQuantizedLsp, 0.5f, d->sidLsp, 0.5f, mid, 10);
  G729LspToLpc(mid, aq);
  G729LspToLpc(d->sidLsp, aq + 11);
  memcpy(s->prevQuantizedLsp, d->sidLsp, sizeof d->sidLsp);
  if (d->parity == 0)
    ShiftSums(d);
}

void G729AEncodeInactiveFrame(G729EncoderState * s, float * excitation, float * weightedSpeech, const float * speech,
                              int32_t * params)
{
  float aq[22];
  G729DtxEncode(s, 1, excitation, aq, params);
  // Recorded only after G729DtxEncode, which reads prevDecisions[0] as whether the previous frame
  // was active.
  s->prevDecisions[1] = s->prevDecisions[0];
  s->prevDecisions[0] = 0;
  for (int32_t sub = 0; sub < 2; ++sub) {
    const float * q = aq + 11 * sub;
    float ap[11], tilted[11], res[40], diff[40], filtered[40];
    G729WeightLpc(q, 0.75f, ap, 10);
    tilted[0] = 1.0f;
    for (int32_t i = 1; i <= 10; ++i)
      tilted[i] = ap[i] - 0.7f * ap[i - 1];
    G729Residual(q, speech + 40 * sub, res);
    // The weighted speech comes from the residual through the tilted filter, and its memory keeps
    // the last 10 samples.
    G729SynthesisFilter(tilted, 10, res, weightedSpeech + 40 * sub, 40, s->weightedSynthesisMemory);
    memcpy(s->weightedSynthesisMemory, weightedSpeech + 40 * sub + 30, 10 * sizeof(float));
    for (int32_t i = 0; i < 40; ++i)
      diff[i] = res[i] - excitation[40 * sub + i];
    G729SynthesisFilter(ap, 10, diff, filtered, 40, s->errorMemory);
    memcpy(s->errorMemory, filtered + 30, 10 * sizeof(float));
  }
}

} // extern "C"
