/*
 * Sizes and lays out the encoder and decoder records: a fixed struct followed by sub-states at
 * 8-byte rounded offsets that the init functions point into. The size functions and the init
 * functions add the same parts in the same order, so a block of the reported size holds every
 * sub-state. Scratch is attached separately; init keeps an attached bank and resets everything
 * else to start values before setting up the sub-states.
 */
#include "codec-engine/g729/coder/coder_state.h"

#include "codec-engine/g729/coder/dtx.h"
#include "codec-engine/g729/coder/full_postfilter.h"
#include "codec-engine/g729/coder/lpc_mode.h"
#include "codec-engine/g729/coder/vad.h"
#include "codec-engine/g729/hybrid_window/hybrid_window.h"
#include "codec-engine/g729/lsp_conversion/lsp_frequencies.h"

#include <stddef.h>
#include <string.h>

namespace {

// Sub-states lie behind the fixed part, each on an 8-byte boundary.
constexpr int32_t RoundUp(size_t bytes)
{
  // Rounds up to a multiple of 8, for example 13 to 16; 16 stays 16.
  return static_cast<int32_t>((bytes + 7) & ~size_t(7));
}

constexpr int32_t encoderFixed = RoundUp(sizeof(G729EncoderState));
constexpr int32_t decoderFixed = RoundUp(sizeof(G729DecoderState));
constexpr int32_t biquadBytes = RoundUp(sizeof(G729Biquad));
// The backward analysis window's running sums; its 145-sample history lives
// in the records themselves.
constexpr int32_t hybridWindowBytes = RoundUp(G729HybridWindowLags * sizeof(float));

// Same parts in the same order as the pointers EncoderInit carves out.
constexpr int32_t encoderSize = encoderFixed + biquadBytes + G729VadStateBytes + G729DtxStateBytes +
                                G729MusicStateBytes + hybridWindowBytes;

// The VAD and DTX records must fit the room reserved for them in the layout.
static_assert(sizeof(G729VadState) <= G729VadStateBytes, "VAD record larger than its room");
static_assert(sizeof(G729DtxState) <= G729DtxStateBytes, "DTX record larger than its room");

bool KindValid(int32_t kind)
{
  // Kinds 0 to 4 are accepted.
  return kind >= 0 && kind <= 4;
}


void Unit(float * a, int32_t n)
{
  memset(a, 0, n * sizeof(float));
  // The unit filter: 1 then zeros.
  a[0] = 1.0f;
}

void Fill(float * a, int32_t n, float v)
{
  for (int32_t i = 0; i < n; ++i)
    a[i] = v;
}

void InitBiquad(G729Biquad * f, float b0, float b1, float b2, float a1, float a2)
{
  // Clears any history of the section before setting its coefficients.
  memset(f, 0, sizeof *f);
  f->b[0] = b0;
  f->b[1] = b1;
  f->b[2] = b2;
  f->a[0] = a1;
  f->a[1] = a2;
}

// Clears a record's fixed part but keeps its scratch bank.
template <class Record>
void ClearKeepingScratch(Record * state)
{
  // The bank is copied out and back, so an attached scratch buffer survives re-initialisation.
  const G729Scratch bank = state->scratch;
  memset(state, 0, sizeof *state);
  state->scratch = bank;
}

} // namespace

extern "C" {

const float G729StartLsp[10] = { 0.9595f,  0.8413f,  0.6549f,  0.4154f,  0.1423f,
                                 -0.1423f, -0.4154f, -0.6549f, -0.8413f, -0.9595f };
const float G729ResetLsf[10] = { 0.285599f, 0.571199f, 0.856798f, 1.142397f, 1.427997f,
                                 1.713596f, 1.999195f, 2.284795f, 2.570394f, 2.855993f };

void G729BiquadRun(G729Biquad * f, float * x, int32_t n)
{
  for (int32_t i = 0; i < n; ++i)
    x[i] = G729BiquadStep(f, x[i]);
}

int32_t G729EncoderStateSize(void)
{
  return encoderSize;
}

int32_t G729PostfilterStateSize(void)
{
  return G729PostfilterStateBytes;
}

int32_t G729PhaseDispersionStateSize(void)
{
  return G729PhaseDispersionStateBytes;
}

int32_t G729DecoderStateSize(int32_t kind)
{
  // Kind 1 gets no post-filter room, which matches the null postfilter pointer DecoderInit gives
  // it.
  return decoderFixed + biquadBytes + G729PhaseDispersionStateSize() + hybridWindowBytes +
         (kind == 1 ? 0 : G729PostfilterStateSize());
}

int32_t G729GetEncoderStateSize(int32_t kind, int32_t * size)
{
  // The kind is checked before the pointer, so a bad kind with a null size returns
  // G729BadKindOrTag.
  if (!KindValid(kind))
    return G729BadKindOrTag;
  if (!size)
    return G729NullPointer;
  *size = G729EncoderStateSize();
  return 0;
}

int32_t G729GetDecoderStateSize(int32_t kind, int32_t * size)
{
  if (!KindValid(kind))
    return G729BadKindOrTag;
  if (!size)
    return G729NullPointer;
  *size = G729DecoderStateSize(kind);
  return 0;
}

int32_t G729GetScratchSize(int32_t * size)
{
  if (!size)
    return G729NullPointer;
  *size = G729ScratchBytes;
  return 0;
}

int32_t G729AttachScratch(void * state, void * scratch)
{
  if (!state || !scratch)
    return G729NullPointer;
  // The bank sits at the same offset in both records, so either kind of state can be reached
  // through the encoder type here.
  static_assert(offsetof(G729EncoderState, scratch) == offsetof(G729DecoderState, scratch), "scratch offsets");
  G729Scratch * bank = &static_cast<G729EncoderState *>(state)->scratch;
  bank->start = static_cast<uint8_t *>(scratch);
  bank->cursor = bank->start;
  // The buffer must hold G729ScratchBytes, the size G729GetScratchSize reports. The cursor starts
  // at the beginning.
  bank->end = bank->start + G729ScratchBytes;
  return 0;
}

int32_t G729EncoderInit(G729EncoderState * s, int32_t kind, int32_t vad)
{
  if (!s)
    return G729NullPointer;
  if (!KindValid(kind))
    return G729BadKindOrTag;
  // Everything but the scratch bank is zeroed, so only the fields set below differ from zero.
  ClearKeepingScratch(s);
  s->size = encoderSize;
  s->tag = G729EncoderTag;
  s->vad = vad;
  s->kind = kind;
  // The sub-states follow the fixed part in the order of encoderSize: biquad, VAD, DTX, music,
  // then the window sums.
  uint8_t * sub = reinterpret_cast<uint8_t *>(s) + encoderFixed;
  s->preprocess = reinterpret_cast<G729Biquad *>(sub);
  s->vadState = sub + biquadBytes;
  s->dtxState = sub + biquadBytes + G729VadStateBytes;
  s->musicState = sub + biquadBytes + G729VadStateBytes + G729DtxStateBytes;
  s->hybridWindow = sub + biquadBytes + G729VadStateBytes + G729DtxStateBytes + G729MusicStateBytes;
  s->sharp = 0.2f;
  memcpy(s->prevLsp, G729StartLsp, sizeof s->prevLsp);
  memcpy(s->prevQuantizedLsp, G729StartLsp, sizeof s->prevQuantizedLsp);
  Fill(s->tamingErrors, 4, 1.0f);
  Fill(s->pastEnergies, 4, -14.0f);
  for (int32_t r = 0; r < 4; ++r)
    memcpy(s->lsfMemory + 10 * r, G729ResetLsf, sizeof G729ResetLsf);
  Unit(s->prevLpc, 11);
  s->prevDecisions[0] = s->prevDecisions[1] = 1;
  s->noiseSeed = 11111;
  Unit(s->prevInterpolationFilter, 31);
  Unit(s->prevAcceptedBackward, 31);
  s->blendFactor = 1.1f;
  s->stationarity = 10000;
  Unit(s->prevBackwardRecursion, 31);
  for (int32_t i = 0; i < 5; ++i) {
    s->lagHistory[i] = 20;
    s->pitchGainHistory[i] = 0.7f;
  }
  s->flatSpectrum = 1;
  s->codebookBudget = 30;
  InitBiquad(s->preprocess, 0.927274346f, -1.854494095f, 0.927274346f, -1.905946493f, 0.911402404f);
  G729VadInit(static_cast<G729VadState *>(s->vadState));
  G729DtxInit(static_cast<G729DtxState *>(s->dtxState));
  // The music record is zeroed over its full reserved room before its own init runs.
  memset(s->musicState, 0, G729MusicStateBytes);
  G729MusicDetectorInit(static_cast<G729MusicDetector *>(s->musicState));
  // Kind 1 never runs the backward analysis: its window state stays as is.
  if (kind != 1)
    G729HybridWindowStateInit(static_cast<float *>(s->hybridWindow));
  return 0;
}

int32_t G729DecoderInit(G729DecoderState * s, int32_t kind)
{
  if (!s)
    return G729NullPointer;
  if (!KindValid(kind))
    return G729BadKindOrTag;
  ClearKeepingScratch(s);
  s->size = G729DecoderStateSize(kind);
  s->tag = G729DecoderTag;
  s->kind = kind;
  // The decoder sub-states follow the fixed part: biquad, phase dispersion, window sums, then the
  // post-filter when present.
  uint8_t * sub = reinterpret_cast<uint8_t *>(s) + decoderFixed;
  s->postprocess = reinterpret_cast<G729Biquad *>(sub);
  s->phaseDispersion = sub + biquadBytes;
  G729PhaseDispersionInit(s->phaseDispersion);
  s->hybridWindow = sub + biquadBytes + G729PhaseDispersionStateBytes;
  // Kind 1 has neither the backward analysis nor the full post-filter.
  s->postfilter = kind == 1 ? nullptr : sub + biquadBytes + G729PhaseDispersionStateBytes + hybridWindowBytes;
  if (kind != 1) {
    G729HybridWindowStateInit(static_cast<float *>(s->hybridWindow));
    G729PostfilterInit(s->postfilter);
  }
  s->sharp = 0.2f;
  s->prevLag = 60;
  memcpy(s->prevLsp, G729StartLsp, sizeof s->prevLsp);
  Fill(s->pastEnergies, 4, -14.0f);
  for (int32_t r = 0; r < 4; ++r)
    memcpy(s->lsfMemory + 10 * r, G729ResetLsf, sizeof G729ResetLsf);
  memcpy(s->lastGoodLsf, G729ResetLsf, sizeof G729ResetLsf);
  s->erasureSeed = 21845;
  s->prevFrameType = G729FrameSpeech;
  s->noiseSeed = 11111;
  // The SID LSP starts as the LSP form of the same reset LSF set.
  G729LsfToLsp(G729ResetLsf, s->sidLsp, 10);
  s->sidGain = 0.502f;
  s->gainMemory = 1.0f;
  // Points 143 samples into the residual history, leaving room for 143 earlier samples before the
  // current one.
  s->residualCurrent = s->residualHistory + 143;
  Unit(s->switchingTarget, 31);
  Unit(s->prevAcceptedBackward, 31);
  s->blendFactor = 1.1f;
  Unit(s->prevBlendFilter, 31);
  s->pitchTracking[0] = 30;
  Unit(s->prevBackwardRecursion, 31);
  s->erasureAttenuation = 1.0f;
  s->voicing = 60;
  s->postfilterFactors[0] = 0.7f;
  s->postfilterFactors[1] = 0.65f;
  s->postfilterFactors[2] = 0.25f;
  InitBiquad(s->postprocess, 0.939805806f, -1.879583359f, 0.939805806f, -1.933073521f, 0.935891986f);
  return 0;
}

int32_t G729EncoderSetVad(G729EncoderState * state, int32_t flag)
{
  // Only 0 and 1 are accepted. Any other flag, like a null state, returns G729NullPointer and
  // leaves vad unchanged.
  if (!state || (flag != 0 && flag != 1))
    return G729NullPointer;
  state->vad = flag;
  return 0;
}

} // extern "C"
