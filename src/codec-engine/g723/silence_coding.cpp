/*
 * Encoder-side silence coding. G723Vad filters each frame through the noise inverse filter and
 * compares the residual energy with a threshold from an adapted noise level, keeping voice and
 * hangover counters in the detector record that G723VadInit sets up. G723CngEncode handles a noise
 * frame. It shifts the frame-energy history, quantises the SID gain, and picks SID or
 * untransmitted from filter similarity and gain change. On SID frames it refreshes the SID filter,
 * its correlation, the SID LSPs and the gain. It always produces comfort-noise excitation and
 * interpolated LPC sets, and it records the frame type for the next call.
 */
#include "codec-engine/g723/silence_coding.h"

#include "codec-engine/g723/analysis.h"
#include "codec-engine/g723/encoder.h"
#include "codec-engine/g723/fixed_point.h"
#include "codec-engine/g723/speech.h"
#include "codec-engine/primitives/reductions.h"

#include <stdlib.h>
#include <string.h>

namespace {

enum
{
  VadStartEnergy = 1024,
  VadStartHangover = 3,
  VadResidualStart = G723SubframeLength,
  VadResidualLength = G723FrameLength - G723SubframeLength,
  VadResidualScale = 2913,
  AdaptationStep = 2,
  AdaptationMax = 6,
  PeriodicLagTolerance = 3,
  PeriodicMultiples = 8,
  PeriodicCount = 4,
  HangoverFrames = 6,
  VoiceCountHangover = 2,
  VoiceCountMax = 3,
  NoiseLevelMin = 128,
  NoiseLevelMax = 131071,
  SimilarityFactor = 7000,
  SidGainTolerance = 3,
  AveragedFrames = 3
};

int32_t Clamp(int32_t v, int32_t low, int32_t high)
{
  return v < low ? low : v > high ? high : v;
}

// Periodic when every lag of the list is (near) a multiple of the smallest.
bool Periodic(const int16_t * lags)
{
  // The search starts at G723PitchMax, which is above any lag.
  int32_t smallest = G723PitchMax;
  for (int i = 0; i < 4; ++i)
    if (lags[i] < smallest)
      smallest = lags[i];
  int32_t near = 0;
  // Every lag is tested against multiples 1..8 of the smallest, within 3. The lags are periodic
  // only when exactly four matches are counted. For example, lags 40, 41, 80 and 120 match at k =
  // 1, 1, 2 and 3.
  for (int i = 0; i < 4; ++i)
    for (int32_t k = 1; k <= PeriodicMultiples; ++k)
      near += abs(k * smallest - lags[i]) <= PeriodicLagTolerance;
  return near == PeriodicCount;
}

// The energy below which a frame is noise, from the noise level: the level
// times a scale interpolated in the table by the level's magnitude.
int32_t VadThreshold(int32_t level)
{
  int32_t acc = level << 13;
  const int32_t norm = FxNorm(acc);
  // The six bits below the leading bit become a fraction. It interpolates from table[norm] toward
  // table[norm - 1].
  acc = ((acc << norm) & 0x3F000000) << 1;
  const int32_t fraction = acc >> 16;
  const int16_t * table = G723VadScaleTable;
  int64_t scaled = (int64_t)table[norm] * 65536 + 2 * fraction * (table[norm - 1] - table[norm]);
  const int32_t scale = FxSat32(scaled) >> 16;
  // The threshold is 2 * (level >> 2) * scale, shifted down 11.
  return FxSat32(2 * (int64_t)FxLow16(level >> 2) * scale) >> 11;
}

// Levinson-Durbin on an autocorrelation for the noise path: the sine
// detector is not involved.
int16_t NoiseFilter(const int16_t * acf, int16_t * lpc)
{
  uint16_t unused = 0;
  int16_t error = 0;
  G723LevinsonDurbin(acf, &unused, &error, lpc);
  // The Levinson-Durbin prediction error, which the callers keep as the frame's energy.
  return error;
}

} // namespace

extern "C" {

int32_t G723VadStateSize(void)
{
  return sizeof(G723VadState);
}

void G723VadInit(G723VadState * vad, const int16_t * pitchLags)
{
  // The older lag pair starts at 1, and the newer pair comes from the caller.
  memset(vad, 0, sizeof(*vad));
  vad->prevResidualEnergy = VadStartEnergy;
  vad->noiseLevel = VadStartEnergy;
  vad->hangover = VadStartHangover;
  vad->pitchLags[0] = vad->pitchLags[1] = 1;
  vad->pitchLags[2] = pitchLags[0];
  vad->pitchLags[3] = pitchLags[1];
}

int16_t G723Vad(G723EncoderState * state, const int16_t * frame, int16_t tone)
{
  G723VadState & vad = *state->vad;
  // The current lags enter slots 2 and 3, so Periodic sees the previous frame's lags in slots 0
  // and 1.
  vad.pitchLags[2] = state->pitchLags[0];
  vad.pitchLags[3] = state->pitchLags[1];
  // Periodic frames or a negative tone raise the adaptation count by 2, up to 6. Other frames
  // decay it by 1, and only a zero count lets the noise level rise.
  if (Periodic(vad.pitchLags) || tone < 0)
    vad.adaptationCount = vad.adaptationCount + AdaptationStep > AdaptationMax ? AdaptationMax
                                                                             : vad.adaptationCount + AdaptationStep;
  else if (vad.adaptationCount > 0)
    --vad.adaptationCount;

  int16_t residual[VadResidualLength];
  int32_t energy = 0;
  // Only the samples from VadResidualStart onward are filtered, with Q14 scaling.
  ConvolveScaledI16(state->noiseInverseFilter, G723LpcOrder, frame + VadResidualStart, residual, VadResidualLength,
                    14);
  DotProductScaledI16(residual, residual, VadResidualLength, &energy, -1);
  energy = G723MulLongShort(energy, VadResidualScale);

  int32_t level = vad.noiseLevel;
  // A level above the previous frame's energy is pulled down to 3/4 of that energy plus 1/4 of the
  // level. For example, 2000 against 1000 gives 1000 - 250 + 500 = 1250.
  if (level > vad.prevResidualEnergy)
    level = vad.prevResidualEnergy - (vad.prevResidualEnergy >> 2) + (level >> 2);
  // The level then rises by 1/32 when the adaptation count is zero, or falls by 1/2048 otherwise.
  // It is clamped to 128..131071.
  level = vad.adaptationCount == 0 ? level + (level >> 5) : level - (level >> 11);
  vad.noiseLevel = Clamp(level, NoiseLevelMin, NoiseLevelMax);
  vad.prevResidualEnergy = energy;

  int16_t voice = VadThreshold(vad.noiseLevel) <= energy;
  if (voice) {
    ++vad.voiceCount;
    ++vad.hangover;
  } else if (vad.voiceCount > 0) {
    --vad.voiceCount;
  }
  // Once voiceCount reaches 2 the hangover is set to 6, and voiceCount is capped at 3.
  if (vad.voiceCount >= VoiceCountHangover) {
    vad.hangover = HangoverFrames;
    if (vad.voiceCount > VoiceCountMax)
      vad.voiceCount = VoiceCountMax;
  }
  // While the hangover lasts every frame is reported as voice. The hangover counts down only once
  // voiceCount has decayed to 0.
  if (vad.hangover != 0) {
    voice = 1;
    if (vad.voiceCount == 0)
      --vad.hangover;
  }
  vad.pitchLags[0] = vad.pitchLags[2];
  vad.pitchLags[1] = vad.pitchLags[3];
  // G723CngEncode reads this copy to decide whether to update the noise inverse filter.
  state->adaptationCount = vad.adaptationCount;
  return voice;
}

void G723PastAverageFilter(const G723EncoderState * state, int16_t * lpc)
{
  int16_t sum[G723LpcOrder + 1];
  int16_t shift;
  // Three frames are averaged from acfHistory[1], skipping the current frame in slot 0.
  G723SumAlignedAcf(state->acfHistory + 1, state->acfShifts + 1, AveragedFrames, sum, &shift);
  NoiseFilter(sum, lpc);
}

void G723FilterCorrelation(const int16_t * lpc, int16_t * correlation, int16_t * shift)
{
  int64_t acc = 0;
  for (int j = 0; j < G723LpcOrder; ++j)
    acc += 2 * lpc[j] * lpc[j];
  // 0x04000000 is 8192^2, the square of the leading coefficient, which enters the cross terms
  // below as -8192.
  int32_t energy = FxSat32((FxSat32(acc) >> 1) + 0x04000000LL);
  // One bit for the doubled cross terms, one of margin for the distance.
  const int32_t norm = FxNorm(energy) - 2;
  correlation[0] = FxRoundHigh(FxShiftSat32(energy, norm));
  for (int i = 1; i <= G723LpcOrder; ++i) {
    int64_t cross = 2 * (int64_t)-8192 * lpc[i - 1];
    for (int j = 0; j < G723LpcOrder - i; ++j)
      cross += 2 * lpc[j] * lpc[j + i];
    correlation[i] = FxRoundHigh(FxShiftSat32(FxSat32(cross), norm));
  }
  *shift = static_cast<int16_t>(norm);
}

int16_t G723FiltersSimilar(const int16_t * correlation, int16_t shift, const int16_t * acf, int16_t energy)
{
  int64_t distance = 0;
  for (int i = 0; i <= G723LpcOrder; ++i)
    distance += 2 * correlation[i] * (acf[i] >> 2);
  // The margin is the energy plus 7000/32768 of it. For example, 1000 gives 214 + 1000 = 1214. It
  // is compared after a shift of shift + 9.
  const int32_t margin = ((energy * SimilarityFactor + 0x4000) >> 15) + energy;
  return FxSat32(distance) < FxShiftSat32(margin, shift + 9) ? 1 : 0;
}

void G723CngEncode(G723EncoderState * state, G723FrameParams * params, int16_t * excitation,
                   int16_t lpc[G723Subframes][G723LpcSetSize])
{
  G723EncoderState & st = *state;
  // The three energies move back one slot, dropping the oldest, and the current frame's energy
  // goes into slot 0.
  memmove(st.frameEnergies + 1, st.frameEnergies, 2 * sizeof(st.frameEnergies[0]));
  int16_t current[G723LpcOrder];
  st.frameEnergies[0] = NoiseFilter(st.acfHistory[0], current);

  int16_t gainIndex;
  // The first noise frame after speech is always SID, with its gain taken from this frame alone.
  if (st.prevFrameType == G723FrameActive) {
    params->frameType = G723FrameSid;
    st.energyCount = 1;
    gainIndex = G723QuantizeSidGain(st.frameEnergies, st.acfShifts, st.energyCount);
  } else {
    // The count grows by one each consecutive noise frame, up to 3.
    if (st.energyCount < AveragedFrames)
      ++st.energyCount;
    gainIndex = G723QuantizeSidGain(st.frameEnergies, st.acfShifts, st.energyCount);
    const bool similar =
      G723FiltersSimilar(st.sidFilterCorrelation, st.sidFilterShift, st.acfHistory[0], st.frameEnergies[0]);
    // A frame is SID when the spectrum leaves the margin or the gain index moves by more than 3.
    // Otherwise it is untransmitted.
    params->frameType =
      !similar || abs(gainIndex - st.lastSidGainIndex) > SidGainTolerance ? G723FrameSid : G723FrameUntransmitted;
  }

  if (params->frameType == G723FrameSid) {
    // The average of the previous three frames is tried first. It is replaced by the current
    // frame's filter when it does not match this frame.
    G723PastAverageFilter(state, st.sidFilter);
    if (st.adaptationCount == 0)
      for (int k = 0; k < G723LpcOrder; ++k)
        st.noiseInverseFilter[k + 1] = FxLow16(-st.sidFilter[k]);
    G723FilterCorrelation(st.sidFilter, st.sidFilterCorrelation, &st.sidFilterShift);
    if (!G723FiltersSimilar(st.sidFilterCorrelation, st.sidFilterShift, st.acfHistory[0], st.frameEnergies[0])) {
      memcpy(st.sidFilter, current, sizeof(current));
      G723FilterCorrelation(current, st.sidFilterCorrelation, &st.sidFilterShift);
    }
    int16_t lsp[G723LpcOrder];
    G723LpcToLsp(st.sidFilter, st.prevLsp, lsp);
    G723QuantizeLsp(lsp, st.prevLsp, &params->lspIndex);
    const int32_t index = params->lspIndex;
    // The LSP index packs three 8-bit band indices in bits 16..23, 8..15 and 0..7.
    const int16_t bands[3] = { static_cast<int16_t>((index >> 16) & 0xFF), static_cast<int16_t>((index >> 8) & 0xFF),
                               static_cast<int16_t>(index & 0xFF) };
    // If decoding fails, the previous LSPs stand in for the SID LSPs.
    if (G723DecodeLsp(bands, st.prevLsp, 0, st.sidLsp) != 0)
      memcpy(st.sidLsp, st.prevLsp, sizeof(st.sidLsp));
    params->fixedGain[0] = gainIndex;
    st.lastSidGainIndex = gainIndex;
    st.sidGain = G723DecodeSidGain(gainIndex);
  }

  // After speech the noise gain jumps to the SID gain. Otherwise it moves 1/8 of the way toward
  // it; for example, 800 and 1600 give (5600 + 1600) >> 3 = 900.
  st.noiseGain = st.prevFrameType == G723FrameActive ? st.sidGain
                                                      : static_cast<int16_t>((7 * st.noiseGain + st.sidGain) >> 3);
  int16_t buffer[G723ExcitationLength];
  // The history precedes the frame in buffer. Afterwards the buffer's last samples become the new
  // history.
  memcpy(buffer, st.excitation, sizeof(st.excitation));
  G723RandomExcitation(&st.noiseSeed, buffer, st.noiseGain, params->rate, params);
  memcpy(excitation, buffer + G723PitchMax, G723FrameLength * sizeof(int16_t));
  memcpy(st.excitation, buffer + G723FrameLength, sizeof(st.excitation));

  // The interpolation needs the old prevLsp, so the copy below must come after it.
  G723InterpolateLsp(st.sidLsp, st.prevLsp, lpc);
  memcpy(st.prevLsp, st.sidLsp, sizeof(st.prevLsp));
  st.prevFrameType = params->frameType;
}

} // extern "C"
