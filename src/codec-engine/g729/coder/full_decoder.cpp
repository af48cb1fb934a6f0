#include "codec-engine/g729/coder/full_decoder.h"

#include "codec-engine/g723/scratch.h"
#include "codec-engine/g729/adaptive_codebook/adaptive_codebook.h"
#include "codec-engine/g729/codebook_search/codebook_search.h"
#include "codec-engine/g729/coder/backward_lpc.h"
#include "codec-engine/g729/coder/bitstream.h"
#include "codec-engine/g729/coder/coder_steps.h"
#include "codec-engine/g729/coder/coder_tables.h"
#include "codec-engine/g729/coder/decoder.h"
#include "codec-engine/g729/coder/full_postfilter.h"
#include "codec-engine/g729/coder/lpc_mode.h"
#include "codec-engine/g729/low_rate_search/low_rate_search.h"
#include "codec-engine/g729/lsp_conversion/lsp_frequencies.h"
#include "codec-engine/g729/lsp_decode/lsp_decode.h"
#include "codec-engine/g729/lsp_to_lpc/lsp_to_lpc.h"
#include "codec-engine/primitives/reductions.h"

#include <math.h>
#include <string.h>

using Scratch = g723::ScratchArea;
template <class T>
using Buffer = Scratch::Buffer<T>;

namespace {

const float tiny = 1.1754944e-38f;
const int32_t FilterLength = G729BackwardOrder + 1;
const int32_t Subframe = 40;
const int32_t ExcitationHistory = 154;
const int32_t BackwardHistoryKept = 65;   // of 145 samples, before the newest frame
const int32_t StationaryRun = 30;         // backward subframes in a row that make a signal stationary

// A speech frame's fields by meaning.
struct SpeechFields
{
  int32_t lsp[2];       // MA switch and first stage; second stages
  int32_t lag[2];
  int32_t parity;       // as received
  int32_t code[2][5];   // positions and signs (6.4, 8 kbit/s), five words (11.8)
  int32_t gains[2];
};

// The parameter list of a frame.
struct FrameParameters
{
  int32_t bad;
  int32_t type;      // effective
  int32_t lpcMode;
  SpeechFields speech;
};

float Clamp(float v, float low, float high)
{
  return v < low ? low : v > high ? high : v;
}

void ReadSpeech(int32_t type, const uint8_t * bytes, FrameParameters * f)
{
  int32_t v[G729HighRateForwardFields];
  G729UnpackFrame(type, bytes, v);
  SpeechFields & p = f->speech;
  // Field positions: LSP, lag 1, parity, codebook 1 (count), gains 1, lag 2,
  // codebook 2, gains 2; -1 where the layout has none.
  struct Layout
  {
    int32_t lsp, lag1, parity, code1, count, gains1, lag2, code2, gains2;
  };
  static const Layout lowRate = { 0, 2, -1, 3, 2, 5, 6, 7, 9 };
  static const Layout speech = { 0, 2, 3, 4, 2, 6, 7, 8, 10 };
  static const Layout forward = { 1, 3, 4, 5, 5, 10, 11, 12, 17 };
  static const Layout backward = { -1, 1, 2, 3, 5, 8, 9, 10, 15 };
  const Layout * l = &speech;
  if (type == G729FrameLowRate) {
    l = &lowRate;
  } else if (type == G729FrameHighRate) {
    f->lpcMode = v[0] ? G729LpcBackward : G729LpcForward;
    l = v[0] ? &backward : &forward;
  }
  if (l->lsp >= 0) {
    p.lsp[0] = v[l->lsp];
    p.lsp[1] = v[l->lsp + 1];
  }
  p.lag[0] = v[l->lag1];
  p.lag[1] = v[l->lag2];
  p.parity = l->parity >= 0 ? v[l->parity] : 0;
  memcpy(p.code[0], v + l->code1, l->count * sizeof(int32_t));
  memcpy(p.code[1], v + l->code2, l->count * sizeof(int32_t));
  p.gains[0] = v[l->gains1];
  p.gains[1] = v[l->gains2];
}

FrameParameters ReadFrame(G729DecoderState * s, const uint8_t * bytes, int32_t type)
{
  FrameParameters f{};
  f.type = type;
  f.lpcMode = G729LpcForward;
  if (type == G729FrameErased) {
    // Concealed as the last frame's kind: speech at its rate and LPC mode,
    // an SID as untransmitted.
    f.bad = 1;
    f.type = s->prevFrameType == G729FrameSid ? G729FrameUntransmitted : s->prevFrameType;
    if (f.type == G729FrameHighRate)
      f.lpcMode = s->prevFlags[2];
  } else if (type == G729FrameSid) {
    G729UnpackFrame(G729FrameSid, bytes, s->lastSid);
  } else if (type >= G729FrameLowRate) {
    ReadSpeech(type, bytes, &f);
  }
  return f;
}

// The parity error of a frame's first lag: 8 kbit/s checks bits 2..7 of
// the index, 11.8 kbit/s bit 1 too; 6.4 kbit/s frames carry no parity.
int32_t ParityError(int32_t rate, const SpeechFields & p)
{
  if (rate == G729RateSpeech)
    return (p.parity + G729PitchParity(p.lag[0])) & 1;
  if (rate == G729RateHigh)
    return (p.parity + G729PitchParity(p.lag[0]) + ((p.lag[0] >> 1) & 1)) & 1;
  return 0;
}

// The codebook words of an erased subframe from the erasure seed.
void RandomCodeWords(int16_t * seed, int32_t rate, int32_t lpcMode, int32_t * words)
{
  if (rate != G729RateHigh) {
    words[0] = G729Random(seed) & 0x1FFF;
    words[1] = G729Random(seed) & 15;
    return;
  }
  static const int32_t forward[5] = { 127, 127, 127, 127, 127 };
  static const int32_t backward[5] = { 8191, 1023, 127, 127, 127 };
  const int32_t * masks = lpcMode == G729LpcBackward ? backward : forward;
  for (int32_t k = 0; k < 5; ++k)
    words[k] = G729Random(seed) & masks[k];
}

// The four past energies of the gain predictor after an erased subframe:
// their mean less 4 dB, at least -14, moves in.
void ConcealEnergies(float * pastEnergies)
{
  float mean = 0.25f * (pastEnergies[0] + pastEnergies[1] + pastEnergies[2] + pastEnergies[3]) - 4.0f;
  if (mean < -14.0f)
    mean = -14.0f;
  memmove(pastEnergies + 1, pastEnergies, 3 * sizeof(float));
  pastEnergies[0] = mean;
}

// The gains of an erased subframe: at 11.8 kbit/s held for two subframes
// and then muted from the last good ones, more slowly in a stationary
// signal; at the other rates attenuated subframe by subframe.
void ConcealGains(G729DecoderState * s, int32_t rate, float * gp, float * gc)
{
  if (rate == G729RateHigh) {
    const int32_t erased = s->erasureCounts[0];
    const bool stationary = s->erasureCounts[1] >= StationaryRun;
    if (erased > 1) {
      *gp = s->prevHighRateGains[0] * s->erasureAttenuation;
      *gc = s->prevHighRateGains[1] * s->erasureAttenuation;
      if (!stationary)
        s->erasureAttenuation *= 0.98f;
      else if (erased > 10)
        s->erasureAttenuation *= 0.995f;
    } else {
      *gp = stationary ? 1.0f : 0.95f;
      *gc = s->prevHighRateGains[1];
    }
  } else {
    *gp = s->prevPitchGain * 0.9f;
    if (*gp > 0.9f)
      *gp = 0.9f;
    *gc = s->prevCodeGain * 0.98f;
  }
  ConcealEnergies(s->pastEnergies);
}

// The forward filters of both subframes (stride 31, widened with zeros):
// the frame's LSP, or on an erased frame the last good LSF, interpolated
// with the previous LSP in the first subframe unless the last frame was
// backward.
void ForwardFilters(G729DecoderState * s, const FrameParameters & f, float * filters)
{
  float lsf[10], lsp[10];
  if (f.bad) {
    memcpy(lsf, s->lastGoodLsf, sizeof lsf);
    G729LspPrevExtract(s->prevMaSwitch, s->lsfMemory, lsf);
  } else {
    const int32_t * l = f.speech.lsp;
    const int32_t indices[4] = { (l[0] >> 7) & 1, l[0] & 127, (l[1] >> 5) & 31, l[1] & 31 };
    G729LspDecodeLsf(indices, s->lsfMemory, lsf);
    memcpy(s->lastGoodLsf, lsf, sizeof lsf);
    s->prevMaSwitch = indices[0];
  }
  G729LsfToLsp(lsf, lsp, 10);
  memset(filters, 0, 2 * FilterLength * sizeof(float));
  if (s->prevFlags[2] == G729LpcBackward) {
    G729LspToLpc(lsp, filters);
  } else {
    float mid[10];
    G729WeightedSum(s->prevLsp, 0.5f, lsp, 0.5f, mid, 10);
    G729LspToLpc(mid, filters);
  }
  G729LspToLpc(lsp, filters + FilterLength);
  memcpy(s->prevLsp, lsp, sizeof lsp);
  s->blendFactor = 1.1f;
  memcpy(s->prevBlendFilter, filters + FilterLength, FilterLength * sizeof(float));
}

void CodeVector(G729DecoderState * s, const FrameParameters & f, int32_t sub, float * code)
{
  const int32_t rate = f.type - G729FrameLowRate;
  int32_t words[5];
  if (f.bad)
    RandomCodeWords(&s->erasureSeed, rate, f.lpcMode, words);
  else
    memcpy(words, f.speech.code[sub], sizeof words);
  if (rate == G729RateSpeech) {
    G729CodeVector(words[0], words[1], code);
  } else if (rate == G729RateLow) {
    G729LowRateCodeVector(words[0], words[1], code);
  } else {
    G729HighRateCodeVector(words, f.lpcMode, code);
    int32_t & run = s->erasureCounts[1];
    run = f.lpcMode == G729LpcBackward ? (run < StationaryRun ? run + 1 : StationaryRun) : 0;
  }
}

// One subframe of a speech frame into speech[0..39]; lags[sub] takes its
// decoded integer lag.
void DecodeSubframe(G729DecoderState * s, const FrameParameters & f, int32_t sub, int32_t lagBad, const float * a,
                    int32_t order, float * speech, int32_t * lags)
{
  const int32_t rate = f.type - G729FrameLowRate;
  float * e = s->excitation + ExcitationHistory + Subframe * sub;
  // The second lag is coded relative to the first as decoded, whatever the
  // tracking made of it.
  if (sub == 1 && !lagBad)
    s->prevLag = lags[0];
  int32_t lag[2];
  G729DecodePitchLag(f.speech.lag[sub], &s->prevLag, &lag[0], &lag[1], &s->prevFraction, sub, lagBad, rate);
  lags[sub] = lag[0];
  G729AdaptiveCodebookVector(lag, e);
  int32_t tracked[2] = { lag[0], lag[1] };
  int32_t * t = s->pitchTracking;
  G729TrackPitch(&tracked[0], &tracked[1], &t[0], &t[1], &t[2], &t[3]);
  if (rate == G729RateHigh) {
    s->prevLag = tracked[0];
    s->prevFraction = tracked[1];
  }

  float code[Subframe];
  CodeVector(s, f, sub, code);
  // A lag of 40 or more leaves the vector as it is.
  G729PitchSharpen(s->sharp, lag[0], code + lag[0], Subframe - lag[0]);

  float gp, gc;
  if (f.bad) {
    ConcealGains(s, rate, &gp, &gc);
  } else {
    G729DecodeGains(f.speech.gains[sub], code, &gp, &gc, rate, s->pastEnergies);
    if (rate == G729RateHigh) {
      s->prevHighRateGains[0] = gp;
      s->prevHighRateGains[1] = gc;
    }
  }
  s->prevPitchGain = gp;
  s->prevCodeGain = gc;
  s->sharp = Clamp(gp, 0.2f, 0.7945f);

  // An erased subframe keeps the adaptive part of a voiced signal and the
  // fixed part of an unvoiced one.
  if (f.bad) {
    ++s->erasureCounts[0];
    (s->voicing ? gc : gp) = 0.0f;
  }
  G729WeightedSum(e, gp, code, gc, e, Subframe);
  if (rate == G729RateLow) {
    float dispersed[Subframe];
    G729PhaseDispersion(s->phaseDispersion, e, code, gp, gc, dispersed);
    G729SynthesizeSubframe(s, a, order, dispersed, speech);
  } else {
    G729PhaseDispersionUpdate(s->phaseDispersion, gp, gc);
    G729SynthesizeSubframe(s, a, order, e, speech);
  }
}

void DecodeSpeechFrame(G729DecoderState * s, const FrameParameters & f, float * filters, int32_t * order,
                       float * speech, int32_t * lags)
{
  s->noiseSeed = 11111;
  if (f.lpcMode == G729LpcBackward) {
    G729BlendBackwardFilter(filters, s->prevBlendFilter, &s->blendFactor);
    memcpy(s->prevBlendFilter, filters + FilterLength, FilterLength * sizeof(float));
    *order = G729BackwardOrder;
  } else {
    ForwardFilters(s, f, filters);
    *order = 10;
  }
  const int32_t lagBad = f.bad || ParityError(f.type - G729FrameLowRate, f.speech);
  for (int32_t sub = 0; sub < 2; ++sub)
    DecodeSubframe(s, f, sub, lagBad, filters + FilterLength * sub, *order, speech + Subframe * sub, lags);
}

void DecodeNoiseFrame(G729DecoderState * s, const FrameParameters & f, float * filters, float * speech,
                      int32_t * lags)
{
  G729DecodeComfortNoise(s, f.type, filters, FilterLength, speech, lags);
  s->blendFactor = 1.1f;
  s->erasureCounts[1] = 0;
  s->pitchTracking[1] = 0;
  memcpy(s->prevBlendFilter, filters + FilterLength, FilterLength * sizeof(float));
}

// The new backward filter of an 11.8 kbit/s frame into filter; after an
// erasure it leans on the filter from before it.
void BackwardFilter(G729DecoderState * s, const FrameParameters & f, float * filter)
{
  G729BackwardLpc(s->backwardHistory, static_cast<float *>(s->hybridWindow), s->prevBackwardRecursion,
                  s->backwardReflection, s->prevAcceptedBackward, filter);
  const float w = s->switchingFactor;
  if (f.lpcMode == G729LpcBackward && fabsf(w) >= tiny)
    G729WeightedSum(filter, 1.0f - w, s->switchingTarget, w, filter, FilterLength);
}

void UpdateSwitching(G729DecoderState * s, const FrameParameters & f, const float * speech)
{
  int32_t & dominant = s->prevFlags[0];
  if (G729EnergyDb(speech, 80) >= 40.0f)
    G729BackwardDominance(&dominant, f.lpcMode, &s->backwardForwardCounts[0], &s->backwardForwardCounts[1]);
  float & w = s->switchingFactor;
  if (f.bad)
    w = 1.0f;
  else if (f.lpcMode == G729LpcForward)
    w = 0.0f;
  else
    w = w - (dominant ? 0.1f : 0.5f) < 0.0f ? 0.0f : w - (dominant ? 0.1f : 0.5f);
  s->prevFlags[1] = f.bad;
  s->prevFlags[2] = f.lpcMode;
}

} // namespace

extern "C" {

void G729LowRateCodeVector(int32_t positions, int32_t signs, float * code)
{
  memset(code, 0, Subframe * sizeof(float));
  code[G729LowRatePulse0Positions[G729LowRatePulseGrayDecode[positions & 15]]] += signs & 1 ? 1.0f : -1.0f;
  code[G729LowRatePulse1Positions[G729LowRatePulseGrayDecode[(positions >> 4) & 31]]] += signs & 2 ? 1.0f : -1.0f;
}

// The pulses of one track's word: the first at bits 0-2 with the sign of
// bit 3 (set negative), each further one at the next three bits, its sign
// flipped when it lies above the one before.
static void TrackPulses(int32_t word, int32_t track, int32_t count, float * code)
{
  int32_t index = word & 7;
  float sign = (word >> 3) & 1 ? -1.0f : 1.0f;
  code[5 * index + track] += sign;
  for (int32_t k = 1; k < count; ++k) {
    const int32_t next = (word >> (1 + 3 * k)) & 7;
    if (next > index)
      sign = -sign;
    index = next;
    code[5 * index + track] += sign;
  }
}

void G729HighRateCodeVector(const int32_t * words, int32_t backward, float * code)
{
  memset(code, 0, Subframe * sizeof(float));
  if (!backward) {
    for (int32_t track = 0; track < 5; ++track)
      TrackPulses(words[track], track, 2, code);
    return;
  }
  int32_t first = (words[0] >> 10) & 7;
  if (first > 4)
    first = 4;
  for (int32_t k = 0; k < 5; ++k)
    TrackPulses(words[k], (first + k) % 5, k < 2 ? 3 : 2, code);
}

void G729DecodeFullFrame(G729DecoderState * s, const uint8_t * bytes, int32_t type, float * out)
{
  Scratch area(s->scratch.cursor);
  Buffer<float> filters(area, 2 * FilterLength, 32);
  Buffer<float> history(area, 30 + 80, 32);   // the synthesis memory, then the frame
  memset(filters.get(), 0, 2 * FilterLength * sizeof(float));
  const FrameParameters f = ReadFrame(s, bytes, type);

  if (f.type == G729FrameHighRate)
    BackwardFilter(s, f, filters.get() + FilterLength);
  if (!f.bad) {
    s->erasureCounts[0] = 0;
    s->erasureAttenuation = 1.0f;
  } else if (!s->prevFlags[1] && s->prevFrameType == G729FrameHighRate) {
    memcpy(s->switchingTarget, filters.get() + FilterLength, FilterLength * sizeof(float));
  }
  memmove(s->backwardHistory, s->backwardHistory + 80, BackwardHistoryKept * sizeof(float));

  memcpy(history.get(), s->synthesisMemory, 30 * sizeof(float));
  float * speech = history.get() + 30;
  int32_t lags[2], order = 10;
  if (f.type >= G729FrameLowRate)
    DecodeSpeechFrame(s, f, filters.get(), &order, speech, lags);
  else
    DecodeNoiseFrame(s, f, filters.get(), speech, lags);
  memcpy(s->backwardHistory + BackwardHistoryKept, speech, 80 * sizeof(float));

  float * excitation = s->excitation + ExcitationHistory;
  if (!f.bad) {
    double energy = 0;
    DotProductF32ToF64(excitation, excitation, 80, &energy);
    s->prevFrameEnergy = static_cast<float>(energy);
  }
  s->prevFrameType = f.type;
  memmove(s->excitation, s->excitation + 80, ExcitationHistory * sizeof(float));
  UpdateSwitching(s, f, speech);
  G729Postfilter(s, speech, filters.get(), order, lags[0], f.type, f.lpcMode, out);
}

} // extern "C"
