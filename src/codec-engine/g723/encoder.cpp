/*
 * Encodes one 240-sample frame. A FrameEncoder built for each call runs conditioning and LPC/LSP
 * analysis, formant weighting and the open-loop pitch of each half-frame. It then takes either the
 * voice path (harmonic shaping, then per subframe the impulse response, ringing removal, adaptive
 * and fixed codebook searches) or the comfort-noise path, and packs the parameters. Filter
 * memories and the excitation, error and autocorrelation histories persist in the G723EncoderState
 * record between frames. Per-frame buffers come from the scratch area, which G723EncodeFrame
 * rewinds after each frame. The exported functions are steps of this path that can also be called
 * on their own.
 */
#include "codec-engine/g723/encoder.h"

#include "codec-engine/g723/analysis.h"
#include "codec-engine/g723/bitstream.h"
#include "codec-engine/g723/fixed_point.h"
#include "codec-engine/g723/scratch.h"
#include "codec-engine/g723/shared_steps.h"
#include "codec-engine/g723/silence_coding.h"
#include "codec-engine/g723/speech.h"
#include "codec-engine/primitives/arithmetic.h"
#include "codec-engine/primitives/reductions.h"
#include "codec-engine/primitives/shifts.h"

#include <assert.h>
#include <stdlib.h>
#include <string.h>

using g723::ScratchArea;

namespace {

enum
{
  AnalysisLength = G723InputHistory + G723FrameLength,
  PitchBufferLength = G723PitchMax + G723FrameLength,
  WeightingCoeffs = 2 * G723LpcOrder,
  AcbLagLow = G723PitchMin + 1,
  AcbLagHigh = G723PitchMax - 5,
  TamingBase = 4,
  ToneBits = 14,
  SineMask = 0x7FFF,
  PitchNormShift = 3,
  LargeGainTableLag = 58,
  SharpeningLagLimit = 58,
  AcelpBudget = 120,
  AcelpGainShift = 3
};

// The lag offsets of the adaptive codebook are coded around lag - 1.
int32_t ChosenLag(int32_t lag, int32_t offset)
{
  // Offset 1 means no change: lag 60 with offset 0 gives 59, offset 1 keeps 60, offset 2 gives 61.
  return lag + offset - 1;
}

// One frame's work on the encoder record: analysis, weighting, the open-loop
// pitch, then the closed-loop search of each subframe.
class FrameEncoder
{
public:
  FrameEncoder(G723EncoderState & state, ScratchArea & scratch) : st_(state), scratch_(scratch) {}

  void Encode(const int16_t * input, int32_t rate, uint8_t * bytes)
  {
    // Holds the saved input history followed by the new frame, so the subframe LPC windows can
    // reach back before the frame.
    ScratchArea::Buffer<int16_t> analysis(scratch_, AnalysisLength, 32);
    Analyse(input, analysis.get());
    int16_t * speech = analysis.get() + G723SubframeLength;   // the frame to code, 60 samples behind
    // The last G723InputHistory samples become the next frame's history. They must be copied
    // before Weight, because speech overlaps them and is rewritten in place.
    memcpy(st_.inputHistory, analysis.get() + G723FrameLength, sizeof(st_.inputHistory));
    Weight(speech);

    ScratchArea::Buffer<int16_t> raw(scratch_, PitchBufferLength, 32);
    ScratchArea::Buffer<int16_t> normalised(scratch_, PitchBufferLength, 32);
    OpenLoopPitch(speech, raw.get(), normalised.get());
    // Saved before the voice path reshapes speech, so the next frame's pitch buffer starts from
    // weighted but unshaped samples.
    memcpy(st_.weightedHistory, speech + G723FrameLength - G723PitchMax, sizeof(st_.weightedHistory));

    params_.rate = rate;
    // G723EncodeFrame only passes the two valid rates, so anything other than 6.3 kbit/s here is
    // 5.3 kbit/s.
    rateCode_ = rate == G723Rate63 ? G723RateCode63 : G723RateCode53;
    // voice_ is 0 only when the detector ran (VAD flag) and judged the frame silent; both paths
    // fill params_ for the same packer.
    if (voice_)
      EncodeVoice(speech, raw.get(), normalised.get());
    else
      EncodeNoise();
    G723PackFrame(&params_, bytes);
  }

private:
  void EncodeVoice(int16_t * speech, const int16_t * raw, const int16_t * normalised)
  {
    HarmonicShaping(speech, raw, normalised);
    params_.frameType = G723FrameActive;
    QuantisedLpc();
    for (int s = 0; s < G723Subframes; ++s)
      EncodeSubframe(s, speech + s * G723SubframeLength);
    st_.prevFrameType = G723FrameActive;
    // Restarts the noise generator so the next silent stretch begins from the start seed.
    st_.noiseSeed = G723NoiseSeedStart;
  }

  // A SID or untransmitted frame: the comfort-noise excitation keeps the
  // taming errors and the filter memories going.
  void EncodeNoise()
  {
    ScratchArea::Buffer<int16_t> excitation(scratch_, G723FrameLength, 32);
    // Fills the noise excitation, the four quantised LPC sets that UpdateRing reads, and the frame
    // parameters.
    G723CngEncode(&st_, &params_, excitation.get(), quantised_);
    for (int s = 0; s < G723Subframes; ++s) {
      // Uses the lag, offset and gain the comfort-noise coder wrote into params, so the taming
      // estimates follow the noise excitation as they would speech.
      G723UpdateTaming(&st_, params_.pitchLag[s >> 1], params_.lagOffset[s], params_.adaptiveGain[s], params_.rate);
      // Same shift-then-filter order as a voice subframe, so errorHistory and the ring memories
      // are in step when speech resumes.
      ShiftErrorHistory();
      UpdateRing(s, excitation.get() + s * G723SubframeLength);
    }
  }

  void ShiftErrorHistory()
  {
    // The front G723PitchMax entries move back by one subframe; UpdateRing then writes the newest
    // subframe just below the tail.
    memmove(st_.errorHistory, st_.errorHistory + G723SubframeLength, G723PitchMax * sizeof(int16_t));
  }

  // Conditioning, LPC analysis of the four subframes, the LSPs and their
  // index. buf receives the filtered-input history and the frame.
  void Analyse(const int16_t * input, int16_t * buf)
  {
    memcpy(buf, st_.inputHistory, sizeof(st_.inputHistory));
    int16_t * frame = buf + G723InputHistory;
    // With the high-pass flag the frame goes through DC removal with its persistent state;
    // otherwise it is only halved by a right shift of one.
    if (st_.head.flags & G723EncoderHighPass)
      G723RemoveDc(input, frame, &st_.highPass);
    else
      ShiftRightI16(input, 1, frame, G723FrameLength);
    int16_t acf[G723Subframes][G723LpcOrder + 1];
    int16_t shifts[G723Subframes];
    // Each window starts s * 60 samples into the buffer, so the early subframes reach into the
    // saved history. Levinson-Durbin also updates sineHistory, which G723SineDetect reads once all
    // four subframes are done.
    for (int s = 0; s < G723Subframes; ++s) {
      int16_t error;
      G723Autocorrelation(buf + s * G723SubframeLength, &shifts[s], acf[s]);
      G723LevinsonDurbin(acf[s], &st_.sineHistory, &error, lpc_[s]);
    }
    tone_ = G723SineDetect(&st_);
    G723UpdateFrameAcf(&st_, acf, shifts);
    int16_t lsp[G723LpcOrder];
    // Only the last subframe's LPC is converted; prevLsp still holds the previous frame's
    // quantised LSPs here.
    G723LpcToLsp(lpc_[G723Subframes - 1], st_.prevLsp, lsp);
    // Without the VAD flag every frame is treated as voice.
    voice_ = st_.head.flags & G723EncoderVad ? G723Vad(&st_, frame, tone_) : 1;
    // prevLsp is not advanced here; QuantisedLpc does that on the voice path.
    G723QuantizeLsp(lsp, st_.prevLsp, &params_.lspIndex);
  }

  // The formant weighting of the frame to code, in place.
  void Weight(int16_t * speech)
  {
    for (int s = 0; s < G723Subframes; ++s) {
      // Each subframe gets 20 coefficients: the LPC times the zero factors in the first ten, times
      // the pole factors in the next ten, as rounded Q15 products. The filter memory persists
      // across subframes and frames.
      MulShiftRoundI16(lpc_[s], G723WeightingZeroFactors, weighting_[s], G723LpcOrder, 15);
      MulShiftRoundI16(lpc_[s], G723WeightingPoleFactors, weighting_[s] + G723LpcOrder, G723LpcOrder, 15);
      G723PoleZeroFilter60(weighting_[s], speech + s * G723SubframeLength, st_.weightingMemory);
    }
  }

  void OpenLoopPitch(const int16_t * speech, int16_t * raw, int16_t * normalised)
  {
    // raw is the weighted history followed by the weighted frame. normalised is a copy rescaled
    // toward its peak, starting from an exponent of 3, for the pitch estimate, while raw keeps the
    // true scale for shaping.
    memcpy(raw, st_.weightedHistory, sizeof(st_.weightedHistory));
    memcpy(raw + G723PitchMax, speech, G723FrameLength * sizeof(int16_t));
    memcpy(normalised, raw, PitchBufferLength * sizeof(int16_t));
    int32_t exponent = PitchNormShift;
    RescaleToPeakI16(normalised, PitchBufferLength, &exponent);
    for (int h = 0; h < 2; ++h) {
      // Each half-frame of two subframes searches from its own start; the lags are also kept in
      // the record's pitchLags, which the detector was given at initialisation.
      G723EstimateOpenLoopPitch(normalised + G723PitchMax + h * 2 * G723SubframeLength, &params_.pitchLag[h]);
      st_.pitchLags[h] = params_.pitchLag[h];
    }
  }

  // The harmonic noise shaping of each subframe from its half-frame's lag,
  // applied to the frame to code from its unnormalised weighted form.
  void HarmonicShaping(int16_t * speech, const int16_t * raw, const int16_t * normalised)
  {
    // All four lags and gains come from the normalised signal, around the half-frame's open-loop
    // lag: subframes 0 and 1 use lag 0, subframes 2 and 3 use lag 1.
    for (int s = 0; s < G723Subframes; ++s)
      G723ComputeHarmonicWeighting(params_.pitchLag[s >> 1], normalised + G723PitchMax + s * G723SubframeLength,
                                   &harmonicLag_[s], &harmonicGain_[s]);
    for (int s = 0; s < G723Subframes; ++s) {
      assert(harmonicLag_[s] <= G723PitchMax);
      // Lagged samples are read from raw, which still holds the unshaped signal, while the result
      // overwrites speech; reading from speech would feed shaped samples back in.
      AddLaggedScaledI16(static_cast<int16_t>(-harmonicGain_[s]), harmonicLag_[s],
                         raw + G723PitchMax + s * G723SubframeLength, speech + s * G723SubframeLength,
                         G723SubframeLength);
    }
  }

  // The decoder's LSPs of the frame and the four interpolated LPC sets.
  void QuantisedLpc()
  {
    const int32_t index = params_.lspIndex;
    // The 24-bit index splits into three 8-bit band codes: index 0x123456 gives 0x12, 0x34 and
    // 0x56.
    const int16_t bands[3] = { static_cast<int16_t>((index >> 16) & 0xFF), static_cast<int16_t>((index >> 8) & 0xFF),
                               static_cast<int16_t>(index & 0xFF) };
    int16_t lsp[G723LpcOrder];
    // A non-zero status makes the frame reuse the previous LSPs.
    if (G723DecodeLsp(bands, st_.prevLsp, 0, lsp) != 0)
      memcpy(lsp, st_.prevLsp, sizeof(lsp));
    // Interpolation between the old and new LSPs needs the previous set, so prevLsp is overwritten
    // only afterwards.
    G723InterpolateLsp(lsp, st_.prevLsp, quantised_);
    memcpy(st_.prevLsp, lsp, sizeof(lsp));
  }

  // The response of synthesis, formant and harmonic weighting to a unit
  // impulse, from rest.
  void ImpulseResponse(int s, int16_t * impulse)
  {
    ScratchArea::Buffer<int32_t> wide(scratch_, G723SubframeLength, 32);
    ScratchArea::Buffer<int16_t> weighted(scratch_, G723PitchMax + G723SubframeLength, 32);
    // Zeroed memories and a zeroed lag history give the response from rest; unitImpulse holds 8192
    // in its first sample from initialisation.
    int16_t synthesisMemory[G723LpcOrder] = { 0 };
    int16_t weightingMemory[WeightingCoeffs] = { 0 };
    memset(weighted.get(), 0, G723PitchMax * sizeof(int16_t));
    G723AllPoleFilter60(quantised_[s], st_.unitImpulse, wide.get(), synthesisMemory);
    G723PerceptualWeightingFilter(weighting_[s], wide.get(), 1, weighted.get() + G723PitchMax, weightingMemory);
    assert(harmonicLag_[s] <= G723PitchMax);
    AddLaggedScaledI16(static_cast<int16_t>(-harmonicGain_[s]), harmonicLag_[s], weighted.get() + G723PitchMax,
                       impulse, G723SubframeLength);
  }

  // Removes the ringing of the three filters from the target and moves the
  // error history on.
  void SubtractRinging(int s, int16_t * target)
  {
    ScratchArea::Buffer<int32_t> wide(scratch_, G723SubframeLength, 32);
    int16_t synthesisMemory[G723LpcOrder];
    int16_t weightingMemory[WeightingCoeffs];
    // Copies leave the ring memories untouched; only UpdateRing advances them, with the real
    // excitation. The weighting memory is laid out as the synthesis ring followed by
    // weightingRing[1].
    memcpy(synthesisMemory, st_.synthesisRing, sizeof(synthesisMemory));
    memcpy(weightingMemory, st_.synthesisRing, sizeof(st_.synthesisRing));
    memcpy(weightingMemory + G723LpcOrder, st_.weightingRing[1], sizeof(st_.weightingRing[1]));
    // Zero input through the copied filters yields their ringing, written into the tail of
    // errorHistory so the harmonic term can reach back into older error samples.
    G723AllPoleFilter60(quantised_[s], st_.zeroSubframe, wide.get(), synthesisMemory);
    int16_t * ringing = st_.errorHistory + G723PitchMax;
    G723PerceptualWeightingFilter(weighting_[s], wide.get(), 0, ringing, weightingMemory);
    assert(harmonicLag_[s] <= G723PitchMax);
    G723HarmonicWeightDiff(static_cast<int16_t>(-harmonicGain_[s]), harmonicLag_[s], ringing, target);
    // Moves the history on one subframe, freeing the slots UpdateRing fills next.
    ShiftErrorHistory();
  }

  // The excitation through the synthesis and weighting filters: the ring
  // memories and the newest error samples.
  void UpdateRing(int s, const int16_t * excitation)
  {
    ScratchArea::Buffer<int32_t> wide(scratch_, G723SubframeLength, 32);
    // weightingRing[0] and [1] lie back to back and the weighting memory starts at
    // weightingRing[0], whose first half is the synthesis ring from before this subframe.
    memcpy(st_.weightingRing[0], st_.synthesisRing, sizeof(st_.synthesisRing));
    G723AllPoleFilter60(quantised_[s], excitation, wide.get(), st_.synthesisRing);
    // Output lands in the subframe just below the tail, the slots the preceding ShiftErrorHistory
    // moved past.
    G723PerceptualWeightingFilter(weighting_[s], wide.get(), 0, st_.errorHistory + G723PitchMax - G723SubframeLength,
                                  st_.weightingRing[0]);
  }

  void EncodeSubframe(int s, int16_t * target)
  {
    ScratchArea::Buffer<int16_t> impulse(scratch_, G723SubframeLength, 32);
    ScratchArea::Buffer<int16_t> adaptive(scratch_, G723SubframeLength, 32);
    // After these two calls, target is the zero-state target for the codebook searches of subframe
    // s.
    ImpulseResponse(s, impulse.get());
    SubtractRinging(s, target);

    // lag is a reference into params_, so the clamp and the fold below also set the base of the
    // odd subframe. Only subframes 0 and 2 code an absolute lag, so only they clamp it into
    // [G723PitchMin + 1, G723PitchMax - 5].
    int16_t & lag = params_.pitchLag[s >> 1];
    const bool even = (s & 1) == 0;
    if (even && lag < AcbLagLow)
      lag = AcbLagLow;
    if (even && lag > AcbLagHigh)
      lag = AcbLagHigh;
    int16_t offset = 1, gain = 0;
    G723AdaptiveCodebookSearch(lag, target, impulse.get(), st_.excitation, st_.tamingErrors, &offset, &gain,
                               static_cast<int16_t>(s), tone_, rateCode_);
    // On even subframes the offset is folded into the lag and the coded offset reset to 1. For
    // example, lag 60 with offset 2 becomes 61 with offset 1, and the odd subframe then searches
    // around 61.
    if (even) {
      lag = static_cast<int16_t>(ChosenLag(lag, offset));
      offset = 1;
    }
    params_.lagOffset[s] = offset;
    params_.adaptiveGain[s] = gain;
    // The adaptive vector is rebuilt from the coded lag, offset and gain, and its filtered form is
    // removed from target. The fixed search then replaces target with the fixed excitation vector.
    G723DecodeAdaptiveCodebook(lag, offset, gain, st_.excitation, adaptive.get(), rateCode_);
    G723SubtractAdaptiveContribution(impulse.get(), adaptive.get(), target);
    G723FixedCodebookSearch(lag, impulse.get(), target, &params_, s, &st_.acelpBudget);

    // The history moves back one subframe and the newest slots take twice the fixed vector plus
    // the adaptive vector, saturated. The adaptive vector was decoded before this shift.
    int16_t * newest = st_.excitation + G723PitchMax - G723SubframeLength;
    memmove(st_.excitation, st_.excitation + G723SubframeLength,
            (G723PitchMax - G723SubframeLength) * sizeof(int16_t));
    for (int n = 0; n < G723SubframeLength; ++n)
      newest[n] = FxSat16(2 * target[n] + adaptive[n]);
    // Taming and the filter memories advance with the excitation actually chosen, so the next
    // subframe's ringing and searches start from it.
    G723UpdateTaming(&st_, lag, offset, gain, params_.rate);
    UpdateRing(s, newest);
  }

  G723EncoderState & st_;
  ScratchArea & scratch_;
  G723FrameParams params_ = {};
  // Unquantised LPC per subframe, used only for weighting; synthesis uses quantised_.
  int16_t lpc_[G723Subframes][G723LpcOrder];
  int16_t weighting_[G723Subframes][WeightingCoeffs];
  // Interpolated quantised LPC sets from QuantisedLpc or from the comfort-noise coder.
  int16_t quantised_[G723Subframes][G723LpcSetSize];
  int16_t harmonicLag_[G723Subframes];
  int16_t harmonicGain_[G723Subframes];
  // -1 when the sine detector reports a tone, else 1; passed to the adaptive codebook search.
  int16_t tone_ = 1;
  int16_t voice_ = 1;
  int32_t rateCode_ = G723RateCode63;
};

int32_t CheckRecord(const G723EncoderState * state)
{
  // The size check comes first: -4, then -5 for a foreign tag, otherwise 0.
  if (state->head.size < 1)
    return G723BadSize;
  return state->head.tag == G723EncoderTag ? 0 : G723BadTag;
}

// The worst excitation error a zone's error leads to through the gain.
int32_t TamingWorst(int32_t error, int16_t gain)
{
  // The error is scaled by the gain, shifted by 2 with saturation and lifted by 4, the same base
  // the estimates start from at initialisation.
  return FxSat32((int64_t)TamingBase + FxShiftSat32(G723MulLongShort(error, gain), 2));
}

// The 5.3 kbit/s fixed codebook: four pulses on the pitch-sharpened
// response, their gain, and the sharpened excitation in target.
int32_t AcelpCodebookSearch(int32_t lag, const int16_t * impulse, int16_t * target, G723FrameParams * params,
                            int32_t s, int16_t * budget)
{
  const int16_t gainIndex = params->adaptiveGain[s];
  // The sharpening lag is the subframe's coded lag plus a table step picked by the adaptive gain
  // index; the sharpening gain comes from the same index.
  const int32_t sharpLag = ChosenLag(lag, params->lagOffset[s]) + G723PitchSharpeningLag[gainIndex];
  const int16_t sharpGain = G723PitchSharpeningGain[gainIndex];
  int16_t h[G723SubframeLength];
  memcpy(h, impulse, sizeof(h));
  // The response is halved; when sharpLag is below 58, a gain-scaled copy delayed by sharpLag is
  // added, so the search sees the sharpened response.
  ShiftRightInPlaceI16(1, h, G723SubframeLength);
  if (sharpLag < SharpeningLagLimit)
    AddLaggedScaledInPlaceI16(sharpGain, sharpLag, h + sharpLag, G723SubframeLength - sharpLag);

  int16_t backward[G723SubframeLength];
  int32_t matrix[G723AcelpMatrixSize];
  int16_t signs[4], positions[4], code[G723SubframeLength];
  G723BackwardFilter(h, target, G723SubframeLength, backward);
  G723AcelpCorrelationMatrix(h, matrix);
  const int32_t status = G723AcelpSearch(backward, matrix, signs, positions, &params->grid[s], code, budget);
  // On a non-zero search status, no codes are written for the subframe.
  if (status != 0)
    return status;

  int16_t filtered[G723SubframeLength];
  G723AcelpBuildCode(h, signs, positions, filtered, &params->positions[s], &params->signs[s]);
  params->fixedGain[s] = G723AcelpGain(target, filtered);
  params->pulseTrain[s] = 0;
  // The excitation is the pulse code times the chosen gain level, sharpened like the response so
  // it matches what the search optimised.
  MulConstScaledI16(code, G723PulseGainTable[params->fixedGain[s]], target, G723SubframeLength, 0);
  if (sharpLag < SharpeningLagLimit)
    AddLaggedScaledInPlaceI16(sharpGain, sharpLag, target + sharpLag, G723SubframeLength - sharpLag);
  return 0;
}

} // namespace

extern "C" {

int32_t G723EncodeFrame(G723EncoderState * state, const int16_t * input, int16_t rate, uint8_t * bytes)
{
  if (!state || !input || !bytes)
    return G723NullPointer;
  const int32_t status = CheckRecord(state);
  if (status != 0)
    return status;
  if (!state->scratchStart)
    return G723NullPointer;
  // Only rate indices 0 and 1 are accepted; any other value keeps bit 0 of the mode word. The
  // effective rate is written back into that bit.
  const int32_t effective = rate == G723Rate63 || rate == G723Rate53 ? rate : state->head.mode & 1;
  state->head.mode = (state->head.mode & ~1) | effective;
  // At 5.3 kbit/s the search budget refills to 120 each frame and is spent across the four
  // subframes.
  if (effective == G723Rate53)
    state->acelpBudget = AcelpBudget;
  // Buffers are drawn from the area at scratchCurrent; rewinding afterwards lets the next frame
  // reuse it from the start.
  ScratchArea scratch(state->scratchCurrent);
  FrameEncoder(*state, scratch).Encode(input, effective, bytes);
  state->scratchCurrent = state->scratchStart;
  return 0;
}

int16_t G723SineDetect(G723EncoderState * state)
{
  // Only the 15 newest bits count. For example, 0x7FFE has 14 bits set and gives -1, while 0x3FFE
  // has 13 and gives 1.
  state->sineHistory &= SineMask;
  int32_t set = 0;
  for (uint32_t bits = state->sineHistory; bits; bits >>= 1)
    set += bits & 1;
  return set >= ToneBits ? -1 : 1;
}

void G723UpdateFrameAcf(G723EncoderState * state, const int16_t acf[G723Subframes][G723LpcOrder + 1],
                        const int16_t shifts[G723Subframes])
{
  // Rows 0..2 move to 1..3, dropping the oldest, so the new sum and its shift go into slot 0.
  memmove(state->acfHistory[1], state->acfHistory[0], (G723AcfHistory - 1) * sizeof(state->acfHistory[0]));
  memmove(state->acfShifts + 1, state->acfShifts, (G723AcfHistory - 1) * sizeof(state->acfShifts[0]));
  G723SumAlignedAcf(acf, shifts, G723Subframes, state->acfHistory[0], &state->acfShifts[0]);
}

void G723SumAlignedAcf(const int16_t (*acf)[G723LpcOrder + 1], const int16_t * shifts, int32_t count, int16_t * sum,
                       int16_t * sumShift)
{
  int32_t smallest = shifts[0];
  for (int32_t i = 1; i < count; ++i)
    if (shifts[i] < smallest)
      smallest = shifts[i];
  int32_t sums[G723LpcOrder + 1] = { 0 };
  for (int32_t i = 0; i < count; ++i) {
    // Each row is shifted by smallest + 14 minus its own shift so all rows share one scale: shifts
    // {3, 5} give align 14 and 12.
    const int32_t align = smallest + 14 - shifts[i];
    for (int k = 0; k <= G723LpcOrder; ++k)
      sums[k] = FxSat32((int64_t)sums[k] + FxShiftSat32(acf[i][k], align));
  }
  // r brings sums[0] back to 16 bits, for example a norm count of 10 gives r = 6. The reported
  // shift drops by r to match, and r is never negative.
  int32_t r = 16 - G723NormShift32(sums[0]);
  if (r < 0)
    r = 0;
  for (int k = 0; k <= G723LpcOrder; ++k)
    sum[k] = FxLow16(sums[k] >> r);
  *sumShift = static_cast<int16_t>(smallest + 14 - r);
}

int32_t G723NormShift32(int32_t v)
{
  if (v == 0)
    return 0;
  // Negative values are counted on ~v; -1, all ones, is given 31.
  if (v == -1)
    return 31;
  return FxNorm(v < 0 ? ~v : v);
}

void G723SubtractAdaptiveContribution(const int16_t * impulse, const int16_t * contribution, int16_t * target)
{
  int32_t filtered[G723SubframeLength];
  int16_t correction[G723SubframeLength];
  ConvolveI16ToI32(impulse, contribution, filtered, G723SubframeLength);
  for (int n = 0; n < G723SubframeLength; ++n)
    correction[n] = FxSat16(FxWrapAdd(8192, -filtered[n]) >> 14);
  AddInPlaceI16(correction, target, G723SubframeLength);
}

int32_t G723FixedCodebookSearch(int32_t lag, const int16_t * impulse, int16_t * target, G723FrameParams * params,
                                int32_t s, int16_t * budget)
{
  if (params->rate == G723Rate53)
    return AcelpCodebookSearch(lag, impulse, target, params, s, budget);
  uint16_t signs = 0;
  // The MP-MLQ search writes the excitation over the target it reads; its unsigned sign code is
  // stored as int16.
  const int32_t status = G723MpMlqSearch(lag, impulse, target, target, &params->grid[s], &params->pulseTrain[s],
                                         &params->fixedGain[s], &signs, &params->positions[s], s);
  params->signs[s] = static_cast<int16_t>(signs);
  return status;
}

void G723UpdateTaming(G723EncoderState * state, int32_t lag, int32_t offset, int32_t gainIndex, int32_t rate)
{
  int32_t * err = state->tamingErrors;
  // The larger gain table is used at 5.3 kbit/s or for lags of 58 and above.
  const bool large = rate == G723Rate53 || lag >= LargeGainTableLag;
  const int16_t gain = large ? G723TamingGain170[gainIndex] : G723TamingGain85[gainIndex];
  const int32_t chosen = ChosenLag(lag, offset);
  int32_t worst0, worst1;
  // zone is about chosen / 30. Chosen 60 gives zone 1 and hits the exact-multiple case, using
  // err[0] and err[1]. Chosen 45 gives zone 1 and takes the larger of err[0] and err[1] for both.
  // Chosen 91 gives zone 3 and takes pairwise maxima over err[1], err[2] and err[3].
  if (chosen <= G723SubframeLength / 2) {
    worst0 = worst1 = TamingWorst(err[0], gain);
  } else {
    const int32_t zone = (chosen * 1092) >> 15;
    if ((zone + 1) * 30 == chosen) {
      worst0 = TamingWorst(err[zone - 1], gain);
      worst1 = TamingWorst(err[zone], gain);
    } else if (zone == 1) {
      worst0 = worst1 = TamingWorst(err[0], gain) > TamingWorst(err[1], gain) ? TamingWorst(err[0], gain)
                                                                                : TamingWorst(err[1], gain);
    } else {
      const int32_t a = TamingWorst(err[zone - 2], gain);
      const int32_t b = TamingWorst(err[zone - 1], gain);
      const int32_t c = TamingWorst(err[zone], gain);
      worst0 = a > b ? a : b;
      worst1 = b > c ? b : c;
    }
  }
  // Entries 0..2 move to 2..4, dropping the two oldest; the new pair enters at the front.
  memmove(err + 2, err, 3 * sizeof(int32_t));
  err[0] = worst0;
  err[1] = worst1;
}

void G723AcelpBuildCode(const int16_t * impulse, const int16_t * signs, const int16_t * positions, int16_t * filtered,
                        int32_t * positionCode, int16_t * signCode)
{
  memset(filtered, 0, G723SubframeLength * sizeof(int16_t));
  int32_t codes = 0, signBits = 0;
  for (int t = 0; t < 4; ++t) {
    const int32_t p = positions[t];
    // Positions {8, 17, 42, 61} give track codes 1, 2, 5 and 7, so codes = 1 + 16 + 320 + 3584 =
    // 3921.
    codes |= (p >> 3) << (3 * t);
    if (signs[t] > 0)
      signBits |= 1 << t;
    for (int32_t n = p; n < G723SubframeLength; ++n)
      filtered[n] = FxSat16(signs[t] > 0 ? filtered[n] + impulse[n - p] : filtered[n] - impulse[n - p]);
  }
  *positionCode = codes;
  *signCode = static_cast<int16_t>(signBits);
}

int16_t G723AcelpGain(const int16_t * target, int16_t * filtered)
{
  ShiftRightInPlaceI16(AcelpGainShift, filtered, G723SubframeLength);
  int32_t xy = 0, yy = 0;
  DotProductScaledI16(target, filtered, G723SubframeLength, &xy, 0);
  if (xy <= 0)
    return 0;
  DotProductScaledI16(filtered, filtered, G723SubframeLength, &yy, 0);
  const int32_t xyShift = FxNorm(xy), yyShift = FxNorm(yy);
  // Normalised, xyHigh lies in [8192, 16384) and yyHigh in [16384, 32768), so (xyHigh << 15) /
  // yyHigh stays below 32768. The final shift restores the scale from the two normalisation
  // counts.
  const int32_t xyHigh = static_cast<int32_t>(static_cast<uint32_t>(xy) << xyShift) >> 17;
  const int32_t yyHigh = static_cast<int32_t>(static_cast<uint32_t>(yy) << yyShift) >> 16;
  const int32_t quotient = (xyHigh << 15) / yyHigh;
  const int16_t gain = FxSat16(FxShiftSat32(quotient, yyShift - xyShift - 5));
  int16_t best = 0;
  int32_t bestDistance = INT32_MAX;
  for (int16_t i = 0; i < G723PulseGainLevels; ++i) {
    const int32_t distance = abs(gain - G723PulseGainTable[i]);
    // The strict < keeps the first of equally near levels.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return best;
}

} // extern "C"
