/*
 * Decodes one 80-sample frame of a decoder record into 16-bit PCM. G729DecodeFrame checks the
 * record and maps unknown types to erased. It flushes denormals and takes a 90-float speech buffer
 * from the scratch bank, so 10 samples of history precede the frame. Kind 1 goes to
 * DecodeReducedFrame and the other kinds to G729DecodeFullFrame; both end in the output biquad.
 * The reduced path unpacks bits, decodes speech or comfort noise into the excitation buffer, keeps
 * the energy and type for later erasures and noise, slides the excitation history and
 * post-filters. Comfort noise, subframe synthesis and the kind-1 post-filter are extern "C"
 * functions on the record's fields.
 */
#include "codec-engine/g729/coder/decoder.h"
#include "codec-engine/g729/lsp_conversion/lsp_frequencies.h"

#include "codec-engine/core/denormals.h"
#include "codec-engine/g723/scratch.h"
#include "codec-engine/g729/adaptive_codebook/adaptive_codebook.h"
#include "codec-engine/g729/best_lag/best_lag.h"
#include "codec-engine/g729/biquad/biquad.h"
#include "codec-engine/g729/codebook_search/codebook_search.h"
#include "codec-engine/g729/coder/bitstream.h"
#include "codec-engine/g729/coder/coder_steps.h"
#include "codec-engine/g729/coder/coder_tables.h"
#include "codec-engine/g729/coder/full_decoder.h"
#include "codec-engine/g729/coder/full_postfilter.h"
#include "codec-engine/g729/lsp_decode/lsp_decode.h"
#include "codec-engine/g729/lsp_to_lpc/lsp_to_lpc.h"
#include "codec-engine/g729/postfilter/postfilter.h"
#include "codec-engine/g729/synthesis_blocks/synthesis_blocks.h"
#include "codec-engine/primitives/reductions.h"

#include <math.h>
#include <string.h>

using Scratch = g723::ScratchArea;
template <class T>
using Buffer = Scratch::Buffer<T>;

namespace {

// The smallest normal float; energies below it count as zero.
const float tiny = 1.1754944e-38f;

float Clamp(float v, float low, float high)
{
  return v < low ? low : v > high ? high : v;
}

// Speech frame of 8 kbit/s on a kind-1 record.
void DecodeSpeech(G729DecoderState * s, const int32_t * f, float * aq, float * speech, int32_t * lags)
{
  // Each speech frame resets the noise seed, so comfort noise after speech restarts the same
  // sequence.
  s->noiseSeed = 11111;
  // f[0] splits into a 1-bit switch, kept as prevMaSwitch, and a 7-bit index; f[1] splits into two
  // 5-bit indices.
  const int32_t indices[4] = { (f[0] >> 7) & 1, f[0] & 127, (f[1] >> 5) & 31, f[1] & 31 };
  float lsf[10], lsp[10], mid[10];
  G729LspDecodeLsf(indices, s->lsfMemory, lsf);
  memcpy(s->lastGoodLsf, lsf, sizeof lsf);
  s->prevMaSwitch = indices[0];
  G729LsfToLsp(lsf, lsp, 10);
  // Subframe 0 uses the midpoint of the previous and current LSPs, and subframe 1 the current
  // ones. aq holds the two 11-tap filters back to back.
  G729WeightedSum(s->prevLsp, 0.5f, lsp, 0.5f, mid, 10);
  G729LspToLpc(mid, aq);
  G729LspToLpc(lsp, aq + 11);
  memcpy(s->prevLsp, lsp, sizeof lsp);

  // A parity mismatch on the first lag index is passed as bad to both subframes.
  const int32_t parityError = (f[3] + G729PitchParity(f[2])) & 1;
  float * exc = s->excitation + 154;
  for (int32_t sub = 0; sub < 2; ++sub) {
    // Subframe 0 reads positions, signs and gain index from fields 4..6 and subframe 1 from 8..10;
    // subframe 1's lag index is field 7.
    const int32_t * g = f + (sub == 0 ? 4 : 8);   // positions, signs, gains
    float * e = exc + 40 * sub;
    int32_t lag[2];
    G729DecodePitchLag(sub == 0 ? f[2] : f[7], &s->prevLag, &lag[0], &lag[1], &s->prevFraction, sub, parityError,
                       G729RateSpeech);
    // The adaptive vector is written at excitation 154 + 40 * sub from the history before it.
    G729AdaptiveCodebookVector(lag, e);
    lags[sub] = lag[0];
    float code[40];
    G729CodeVector(g[0], g[1], code);
    // A lag of 40 or more leaves the vector as it is.
    G729PitchSharpen(s->sharp, lag[0], code + lag[0], 40 - lag[0]);
    float gp, gc;
    G729DecodeGains(g[2], code, &gp, &gc, G729RateSpeech, s->pastEnergies);
    s->prevPitchGain = gp;
    s->prevCodeGain = gc;
    // The pitch gain, clamped to 0.2..0.7945, sharpens the next subframe's code vector.
    s->sharp = Clamp(gp, 0.2f, 0.7945f);
    // e becomes gp * adaptive + gc * code in place, which later subframes' adaptive vectors read.
    G729WeightedSum(e, gp, code, gc, e, 40);
    G729SynthesizeSubframe(s, aq + 11 * sub, 10, e, speech + 40 * sub);
  }
}

// A frame of a kind-1 record, post-filtered: speech[-10..79], the last
// frame's tail first.
void DecodeReducedFrame(G729DecoderState * s, const uint8_t * bytes, int32_t type, float * speech)
{
  Scratch area(s->scratch.cursor);
  Buffer<float> aq(area, 22, 32);
  int32_t fields[G729SpeechFields];
  int32_t lags[2];

  // An erasure is decoded as noise: SID again after a SID frame, otherwise untransmitted, which
  // reuses the stored SID LSPs. Low- and high-rate types never reach here on kind 1.
  int32_t effective = type;
  if (type == G729FrameErased)
    effective = s->prevFrameType == G729FrameSid ? G729FrameSid : G729FrameUntransmitted;
  else if (type == G729FrameSid)
    G729UnpackFrame(G729FrameSid, bytes, s->lastSid);
  else if (type == G729FrameSpeech)
    G729UnpackFrame(G729FrameSpeech, bytes, fields);

  // The previous frame's last 10 synthesis samples go before the frame and give the post-filter's
  // residual its history.
  memcpy(speech - 10, s->synthesisTail, 10 * sizeof(float));
  if (effective == G729FrameSpeech)
    DecodeSpeech(s, fields, aq.get(), speech, lags);
  else
    G729DecodeComfortNoise(s, effective, aq.get(), 11, speech, lags);

  // Erased frames leave prevFrameEnergy at the last received frame's value.
  if (type != G729FrameErased) {
    double energy = 0;
    DotProductF32ToF64(s->excitation + 154, s->excitation + 154, 80, &energy);
    s->prevFrameEnergy = (float)energy;
  }
  s->prevFrameType = effective;
  // Drops the oldest 80 samples; this must follow the energy read at excitation + 154.
  memmove(s->excitation, s->excitation + 80, 154 * sizeof(float));
  // Post-filters in place with this frame's filters and lags; the effective type decides whether
  // the pitch stage runs.
  G729APostfilter(s, speech, aq.get(), lags, effective);
}

} // namespace

extern "C" {

void G729APostfilter(G729DecoderState * s, float * speech, const float * aq, const int32_t * lags, int32_t type)
{
  float out[80];
  for (int32_t sub = 0; sub < 2; ++sub) {
    const float * a = aq + 11 * sub;
    float * x = speech + 40 * sub;
    float * y = out + 40 * sub;
    // The search window is lag ± 3, held at 137..143 for high lags; lag 142 gives 137..143.
    int32_t tMin = lags[sub] - 3, tMax = lags[sub] + 3;
    if (tMax > 143) {
      tMax = 143;
      tMin = 137;
    }
    float ap3[11], ap4[11];
    G729WeightLpc(a, 0.55f, ap3, 10);
    G729WeightLpc(a, 0.7f, ap4, 10);
    float * res = s->residualCurrent;
    // The residual through Ap3 reads the 10 samples before x, which for subframe 0 are the
    // previous frame's tail.
    G729Residual(ap3, x, res);

    // Only LowRate and higher frame types get the long-term stage; noise frames pass the residual
    // through.
    if (type >= G729FrameLowRate) {
      double best = 0;
      int32_t offset = 0;
      G729BestLagCrossCorr(res, res - tMax, 40, tMax - tMin, &best, &offset);
      const int32_t t = tMax - offset;
      double c = 0, e = 0, e0 = 0;
      DotProductF32ToF64(res, res - t, 40, &c);
      DotProductF32ToF64(res - t, res - t, 40, &e);
      DotProductF32ToF64(res, res, 40, &e0);
      if (c < 0)
        c = 0;
      e += 0.5;
      e0 += 0.5;
      // The residual passes through when c^2 / (e * e0) is below 0.5. The 0.5 added to each energy
      // keeps silent input on this path.
      if (c * c < 0.5 * e * e0) {
        memcpy(y, res, 40 * sizeof(float));
      } else {
        double g0, g1;
        // c > e caps the weights at 2/3 and 1/3. Otherwise g1 = 0.5c / (e + 0.5c), so c = e also
        // gives 1/3.
        if (c > e) {
          g0 = 2.0 / 3.0;
          g1 = 1.0 / 3.0;
        } else {
          g1 = 0.5 * c / (e + 0.5 * c);
          g0 = 1.0 - g1;
        }
        G729WeightedSum(res, (float)g0, res - t, (float)g1, y, 40);
      }
    } else {
      memcpy(y, res, 40 * sizeof(float));
    }

    // Tilt compensation from the first correlations of Ap3/Ap4.
    float hIn[22] = {}, h[22];
    const float zero[10] = {};
    memcpy(hIn, ap3, sizeof ap3);
    // The Ap3/Ap4 impulse response runs 22 samples from zero state. k is 0.8 times its first
    // normalised autocorrelation, and a non-positive r1 turns tilt compensation off.
    G729SynthesisBlocks(ap4, 10, hIn, h, 22, zero);
    double r0 = 0, r1 = 0;
    DotProductF32ToF64(h, h, 22, &r0);
    DotProductF32ToF64(h, h + 1, 21, &r1);
    const float k = r1 > 0 ? (float)(0.8 * r1 / r0) : 0.0f;
    G729TiltFilter(k, y, 40, &s->tiltMemory);
    // The synthesis runs in place, and its last 10 outputs become the next subframe's memory.
    G729SynthesisBlocks(ap4, 10, y, y, 40, s->postSynthesisMemory);
    memcpy(s->postSynthesisMemory, y + 30, 10 * sizeof(float));

    double inEnergy = 0, outEnergy = 0;
    DotProductF32ToF64(x, x, 40, &inEnergy);
    DotProductF32ToF64(y, y, 40, &outEnergy);
    // Silent output zeroes the gain memory. Otherwise the target is 0.1 times the amplitude ratio
    // of input to output, passed with 0.9 to G729PostfilterAgc.
    if (outEnergy < tiny) {
      s->gainMemory = 0.0f;
    } else {
      const float g0 = inEnergy > 0 ? (float)(0.1 * sqrt(inEnergy / outEnergy)) : 0.0f;
      G729PostfilterAgc(g0, 0.9f, y, &s->gainMemory);
    }
    // Slides the residual history by one subframe per pass.
    memmove(s->residualHistory, s->residualHistory + 40, 143 * sizeof(float));
  }
  // The tail is saved before speech is overwritten by the filtered output.
  memcpy(s->synthesisTail, speech + 70, 10 * sizeof(float));
  memcpy(speech, out, sizeof out);
}

void G729SynthesizeSubframe(G729DecoderState * s, const float * a, int32_t order, const float * excitation,
                            float * speech)
{
  // The memory pointer takes the last order values of the 30-sample memory, so order cannot exceed
  // 30. The memory then keeps speech[10..39].
  G729SynthesisBlocks(a, order, excitation, speech, 40, s->synthesisMemory + 30 - order);
  memcpy(s->synthesisMemory, speech + 10, 30 * sizeof(float));
}

void G729DecodeComfortNoise(G729DecoderState * s, int32_t type, float * filters, int32_t stride, float * speech,
                            int32_t * lags)
{
  // Reads the previous type before the caller updates it.
  const bool afterNoise = s->prevFrameType == G729FrameSid || s->prevFrameType == G729FrameUntransmitted;
  // A SID frame decodes its gain and LSPs. An untransmitted frame right after speech derives the
  // gain from the last frame's energy. One after noise keeps the old target.
  if (type == G729FrameSid) {
    s->sidGain = G729SidGainTable[s->lastSid[3] & 31];
    const int32_t indices[3] = { s->lastSid[0], s->lastSid[1], s->lastSid[2] };
    G729LspDecode(indices, s->lsfMemory, s->sidLsp);
  } else if (!afterNoise) {
    float db;
    int32_t index;
    G729ComputeSidGain(&s->prevFrameEnergy, 0, &db, &index);
    s->sidGain = G729SidGainTable[index];
  }
  // After noise the gain glides: a target of 8 from 0 gives 1, then 1.875.
  s->noiseGain = afterNoise ? 0.875f * s->noiseGain + 0.125f * s->sidGain : s->sidGain;
  float * exc = s->excitation + 154;
  // Zero gain writes silence but still feeds two zero updates, one per subframe, to the dispersion
  // record.
  if (s->noiseGain < tiny) {
    memset(exc, 0, 80 * sizeof(float));
    for (int32_t sub = 0; sub < 2; ++sub)
      G729PhaseDispersionUpdate(s->phaseDispersion, 0.0f, 0.0f);
  } else {
    G729CngExcitation(s->noiseGain, exc, &s->noiseSeed, nullptr, s->phaseDispersion);
  }
  float mid[10];
  G729WeightedSum(s->prevLsp, 0.5f, s->sidLsp, 0.5f, mid, 10);
  G729LspToLpc(mid, filters);
  G729LspToLpc(s->sidLsp, filters + stride);
  memcpy(s->prevLsp, s->sidLsp, sizeof s->sidLsp);
  // The post-filter receives prevLag, which comfort noise leaves unchanged.
  for (int32_t sub = 0; sub < 2; ++sub) {
    G729SynthesizeSubframe(s, filters + stride * sub, 10, exc + 40 * sub, speech + 40 * sub);
    lags[sub] = s->prevLag;
  }
  // sharp restarts at its minimum for the next speech frame.
  s->sharp = 0.2f;
}

int32_t G729DecodeFrame(G729DecoderState * s, const uint8_t * bytes, int32_t type, int16_t * out)
{
  if (!s || !bytes || !out)
    return G729NullPointer;
  if (s->size < 1)
    return G729BadSize;
  // Kind 1 rejects low- and high-rate frames.
  if (s->tag != G729DecoderTag || ((type == G729FrameLowRate || type == G729FrameHighRate) && s->kind == 1))
    return G729BadKindOrTag;
  // Out-of-range types are decoded as erasures.
  if (type < G729FrameErased || type > G729FrameHighRate)
    type = G729FrameErased;

  // Denormals stay flushed while flushed is in scope.
  const engine::DenormalsFlushed flushed;
  Scratch area(s->scratch.cursor);
  // 90 floats: 10 of history before the 80-sample frame.
  Buffer<float> speech(area, 90, 32);
  float * frame = speech.get() + 10;
  if (s->kind == 1)
    DecodeReducedFrame(s, bytes, type, frame);
  else
    G729DecodeFullFrame(s, bytes, type, frame);
  // The output biquad turns the 80 floats into PCM.
  G729BiquadToPcm(s->postprocess, frame, out, 80);
  return 0;
}

} // extern "C"
