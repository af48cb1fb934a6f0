/*
 * Decodes G.723.1 frames into 240 16-bit samples, carrying excitation history, LSPs, filter
 * memories and concealment data across calls in G723DecoderState. G723DecodeFrame checks the
 * record and its scratch area, then FrameDecoder::Decode unpacks the bits, chooses active
 * decoding, erasure concealment or comfort noise, builds the frame's excitation behind the stored
 * history, and runs LPC synthesis and the optional post-filters on each 60-sample subframe. Before
 * the first frame the state must be given G723GetScratchSize bytes through
 * G723DecoderAttachScratch and set up by G723DecoderInit; Init keeps an area already attached.
 */
#include "codec-engine/g723/decoder.h"

#include "codec-engine/g723/bitstream.h"
#include "codec-engine/g723/fixed_point.h"
#include "codec-engine/g723/lsp_tables.h"
#include "codec-engine/g723/scratch.h"
#include "codec-engine/g723/shared_steps.h"
#include "codec-engine/g723/speech.h"
#include "codec-engine/primitives/arithmetic.h"

#include <string.h>

using g723::ScratchArea;

namespace {

enum
{
  // The adaptive codebook may read two samples before the history (lags 144
  // and 145 in a frame's first subframe): they stay zero.
  Guard = 2,
  SharpeningLagLimit = 58,
  Rate63PulseTrainLimit = 58,
  // Bad frames past this count do not raise it further; at three the frame is muted.
  ErasureLimit = 3,
  // Caps the concealment lag so its search, up to lag + 3, stays within G723PitchMax.
  ErasureLagLimit = G723PitchMax - 3,
  ErasureWindow = 2 * G723SubframeLength
};

// Any rate other than G723Rate63 is coded as 5.3 kbit/s.
int32_t RateCode(int32_t rate)
{
  return rate == G723Rate63 ? G723RateCode63 : G723RateCode53;
}

class FrameDecoder
{
public:
  FrameDecoder(G723DecoderState & state, ScratchArea & scratch) : st_(state), scratch_(scratch) {}

  void Decode(const uint8_t * bytes, int16_t badFrame, int16_t * out);

private:
  void ActiveFrame(const G723FrameParams & p, int16_t * exc, int16_t * out);
  void GoodExcitation(const G723FrameParams & p, int16_t * exc, int16_t * out);
  void PitchPostfilterParams(const G723FrameParams & p, const int16_t * exc, int16_t params[][3]);
  void PitchPostfilter(const int16_t params[][3], const int16_t * exc, int16_t * out);

  G723DecoderState & st_;
  ScratchArea & scratch_;
  // Per-subframe LPC sets, filled by ActiveFrame or G723CngDecode before Decode's synthesis loop
  // reads them; that loop supplies its own leading 4096 instead of entry 0.
  int16_t lpc_[G723Subframes][G723LpcSetSize];
};

void FrameDecoder::Decode(const uint8_t * bytes, int16_t badFrame, int16_t * out)
{
  // Zeroed so that the fields a bad frame never unpacks read as 0.
  G723FrameParams p;
  memset(&p, 0, sizeof(p));
  // A bad frame is not unpacked and keeps the rate in the mode's low bit; only an unpacked active
  // frame changes that bit.
  p.rate = st_.head.mode & 1;
  p.badFrame = badFrame ? 1 : 0;
  if (!badFrame) {
    G723UnpackFrame(bytes, &p);
    if (p.frameType == G723FrameActive)
      st_.head.mode = (st_.head.mode & ~1) | p.rate;
  }
  int32_t type = p.frameType;
  // A lost frame after an active one is concealed through the active path with badFrame set; after
  // any other type it continues comfort noise.
  if (p.badFrame)
    type = st_.prevFrameType == G723FrameActive ? G723FrameActive : G723FrameUntransmitted;
  p.frameType = type;

  // Holds the guard, the stored history and the new frame: with G723PitchMax 145, the frame
  // occupies exc[145 .. 385).
  ScratchArea::Buffer<int16_t> buffer(scratch_, Guard + G723ExcitationLength, 16);
  int16_t * exc = buffer.get() + Guard;
  exc[-2] = exc[-1] = 0;
  memcpy(exc, st_.excitation, sizeof(st_.excitation));
  if (type == G723FrameActive) {
    ActiveFrame(p, exc, out);
  } else {
    G723CngDecode(&st_, &p, exc, lpc_);
    memcpy(out, exc + G723PitchMax, G723FrameLength * sizeof(int16_t));
  }
  memcpy(st_.excitation, exc + G723FrameLength, sizeof(st_.excitation));
  // Recorded only after decoding, so G723CngDecode still saw the previous frame's type.
  st_.prevFrameType = type;

  int16_t coeffs[G723LpcSetSize];
  for (int s = 0; s < G723Subframes; ++s) {
    int16_t * sub = out + s * G723SubframeLength;
    coeffs[0] = 4096;
    for (int k = 1; k <= G723LpcOrder; ++k)
      coeffs[k] = static_cast<int16_t>(-lpc_[s][k]);
    G723SynthesisFilter(coeffs, sub, G723SubframeLength, 13, st_.synthesisMemory);
    // The synthesis memory takes the last ten synthesised samples before the formant post-filter
    // changes them.
    memcpy(st_.synthesisMemory, sub + G723SubframeLength - G723LpcOrder, sizeof(st_.synthesisMemory));
    if (st_.head.flags & G723DecoderPostfilter)
      G723FormantPostfilter(&st_, sub, lpc_[s] + 1);
    else
      MulConstInPlaceI16(2, sub, G723SubframeLength);
  }
}

void FrameDecoder::ActiveFrame(const G723FrameParams & p, int16_t * exc, int16_t * out)
{
  // Counts consecutive bad frames, stopping at ErasureLimit; any good frame resets it to 0.
  st_.erasureCount = p.badFrame ? static_cast<int16_t>(st_.erasureCount < ErasureLimit ? st_.erasureCount + 1 : ErasureLimit)
                                : 0;
  // lspIndex packs three 8-bit indices, in bits 23..16, 15..8 and 7..0.
  const int16_t index[3] = { static_cast<int16_t>((p.lspIndex >> 16) & 0xFF),
                             static_cast<int16_t>((p.lspIndex >> 8) & 0xFF),
                             static_cast<int16_t>(p.lspIndex & 0xFF) };
  int16_t lsp[G723LpcOrder];
  if (G723DecodeLsp(index, st_.prevLsp, p.badFrame, lsp) != 0)
    memcpy(lsp, st_.prevLsp, sizeof(lsp));
  // Interpolation reads prevLsp as last frame's vector, so prevLsp takes the new one only
  // afterwards.
  G723InterpolateLsp(lsp, st_.prevLsp, lpc_);
  memcpy(st_.prevLsp, lsp, sizeof(lsp));

  if (st_.erasureCount == 0) {
    GoodExcitation(p, exc, out);
  } else if (st_.erasureCount < ErasureLimit) {
    // Each concealed frame cuts the noise gain to about three quarters, rounded: 1000 becomes 3002
    // >> 2 = 750.
    st_.interpolationGain = static_cast<int16_t>((3 * st_.interpolationGain + 2) >> 2);
    G723RegenerateErased(&st_, exc, out);
  } else {
    // From the third bad frame in a row the output is silent and the whole excitation, history
    // included, is cleared.
    memset(out, 0, G723FrameLength * sizeof(int16_t));
    memset(exc, 0, G723ExcitationLength * sizeof(int16_t));
  }
  st_.noiseSeed = G723NoiseSeedStart;
}

void FrameDecoder::GoodExcitation(const G723FrameParams & p, int16_t * exc, int16_t * out)
{
  // The concealment noise gain is taken at the mean of the last two fixed-gain indices: 7 and 10
  // give index 8.
  st_.interpolationGain = G723PulseGainTable[(p.fixedGain[2] + p.fixedGain[3]) >> 1];
  int16_t fixed[G723SubframeLength];
  int16_t adaptive[G723SubframeLength];
  for (int s = 0; s < G723Subframes; ++s) {
    G723FixedCodebookDecode(&p, s, fixed);
    // Each subframe is written into exc before the next one reads the window from exc + s * 60, so
    // later subframes can draw on earlier ones at short lags; subframes 0 and 1 use the first
    // pitch lag, 2 and 3 the second.
    int16_t * sub = exc + G723PitchMax + s * G723SubframeLength;
    G723DecodeAdaptiveCodebook(p.pitchLag[s >> 1], p.lagOffset[s], p.adaptiveGain[s], exc + s * G723SubframeLength,
                               adaptive, RateCode(p.rate));
    // The fixed vector counts twice, each step saturating to 16 bits.
    for (int n = 0; n < G723SubframeLength; ++n)
      sub[n] = FxSat16(FxSat16(2 * fixed[n]) + adaptive[n]);
  }
  // out keeps the excitation as decoded, because G723ErasureInfo rescales exc in place.
  memcpy(out, exc + G723PitchMax, G723FrameLength * sizeof(int16_t));
  G723ErasureInfo(&st_, exc, p.pitchLag[1]);
  const bool postfilter = st_.head.flags & G723DecoderPostfilter;
  int16_t params[G723Subframes][3];
  // The post-filter parameters come from the rescaled excitation, so they must be found before the
  // restore below.
  if (postfilter)
    PitchPostfilterParams(p, exc, params);
  // Back to the excitation as decoded, for the filter and the history.
  memcpy(exc, st_.excitation, sizeof(st_.excitation));
  memcpy(exc + G723PitchMax, out, G723FrameLength * sizeof(int16_t));
  if (postfilter)
    PitchPostfilter(params, exc, out);
  memcpy(st_.sidLsp, st_.prevLsp, sizeof(st_.sidLsp));
}

// The pitch post-filter: (index, gain, scale) per subframe from the
// normalised excitation, the filtering on the excitation as decoded.
void FrameDecoder::PitchPostfilterParams(const G723FrameParams & p, const int16_t * exc, int16_t params[][3])
{
  for (int s = 0; s < G723Subframes; ++s)
    G723PitchPostfilterParams(p.pitchLag[s >> 1], exc + G723PitchMax, &params[s][0], &params[s][1], &params[s][2],
                              static_cast<int16_t>(s), RateCode(p.rate));
}

void FrameDecoder::PitchPostfilter(const int16_t params[][3], const int16_t * exc, int16_t * out)
{
  for (int s = 0; s < G723Subframes; ++s) {
    const int16_t * x = exc + G723PitchMax + s * G723SubframeLength;
    // Writes out from the unscaled excitation, weighting each sample by params[s][2] and the one
    // params[s][0] ahead by params[s][1], with a 15-bit shift.
    AddWeightedI16(x, params[s][2], x + params[s][0], params[s][1], out + s * G723SubframeLength,
                   G723SubframeLength, 15);
  }
}

int32_t CheckRecord(const G723DecoderState * state)
{
  // A size below 1 fails before the tag is looked at.
  if (state->head.size < 1)
    return G723BadSize;
  return state->head.tag == G723DecoderTag ? 0 : G723BadTag;
}

} // namespace

extern "C" {

// The fixed-codebook vector of subframe s: its pulses, then the pulse train
// (6.3 kbit/s) or the pitch sharpening (5.3 kbit/s).
void G723FixedCodebookDecode(const G723FrameParams * params, int32_t s, int16_t * vec)
{
  const G723FrameParams & p = *params;
  // The vector starts zeroed, so an out-of-range 6.3 kbit/s position code leaves the subframe's
  // fixed vector silent.
  memset(vec, 0, G723SubframeLength * sizeof(int16_t));
  const int16_t amplitude = G723PulseGainTable[p.fixedGain[s]];
  const int32_t lag = p.pitchLag[s >> 1];
  if (p.rate == G723Rate63) {
    if (p.positions[s] < 0 || p.positions[s] >= G723MpMlqPositionCodes[s])
      return;
    int32_t code = p.positions[s];
    // placed starts at 6 minus the subframe's pulse count, so a 5-pulse subframe begins at row 1
    // of the table.
    int32_t placed = G723MaxPulses - G723MpMlqPulseCounts[s];
    for (int i = 0; i < G723PulsePositions && placed < G723MaxPulses; ++i) {
      // Walks the 30 grid positions: while the code reaches C(29 - i, 5 - placed) the position is
      // skipped and that count subtracted; otherwise a pulse goes there, until every pulse is
      // placed.
      if (code >= G723CombinatorialTable[placed][i]) {
        code -= G723CombinatorialTable[placed][i];
        continue;
      }
      ++placed;
      // The first pulse placed takes sign bit (pulse count - 1) and the last bit 0; a set bit
      // makes it negative.
      const bool negative = (p.signs[s] >> (G723MaxPulses - placed)) & 1;
      vec[p.grid[s] + 2 * i] = negative ? static_cast<int16_t>(-amplitude) : amplitude;
    }
    // Adds copies of the pulses at each multiple of the lag below 60: lag 20 adds them at 20 and
    // 40.
    if (p.pulseTrain[s]) {
      int16_t pulses[G723SubframeLength];
      memcpy(pulses, vec, sizeof(pulses));
      for (int32_t at = lag; at < G723SubframeLength; at += lag)
        AddInPlaceI16(pulses, vec + at, G723SubframeLength - at);
    }
    return;
  }
  for (int i = 0; i < 4; ++i) {
    // Track i's pulse takes 3-bit field i of the code: slot 5 on grid 1, track 2, gives 40 + 1 + 4
    // = 45.
    const int32_t position = ((p.positions[s] >> (3 * i)) & 7) * 8 + p.grid[s] + 2 * i;
    // Tracks 2 and 3 can name positions 60..63: those pulses are dropped.
    if (position < G723SubframeLength)
      vec[position] = (p.signs[s] >> i) & 1 ? amplitude : static_cast<int16_t>(-amplitude);
  }
  // The sharpening lag adds the gain index's correction to the pitch lag and offset, less 1; the
  // lagged copy, scaled by the index's Q15 gain, is added from sample sharpLag on.
  const int32_t sharpLag = G723PitchSharpeningLag[p.adaptiveGain[s]] + lag + p.lagOffset[s] - 1;
  if (sharpLag < SharpeningLagLimit)
    AddLaggedScaledInPlaceI16(G723PitchSharpeningGain[p.adaptiveGain[s]], sharpLag, vec + sharpLag,
                              G723SubframeLength - sharpLag);
}

// Normalises the excitation in place and keeps what concealment needs: the
// lag of the best correlation of the last 120 samples (0 when it is weak),
// their energy and its shift.
void G723ErasureInfo(G723DecoderState * state, int16_t * exc, int32_t lag)
{
  int32_t exponent = 3;
  // The exponent left after rescaling, from a start of 3, becomes noiseGain.
  RescaleToPeakI16(exc, G723ExcitationLength, &exponent);
  state->noiseGain = static_cast<int16_t>(exponent);
  if (lag > ErasureLagLimit)
    lag = ErasureLagLimit;
  const int16_t * last = exc + G723ExcitationLength - ErasureWindow;
  int32_t best, bestLag;
  // Searches lags lag - 3 .. lag + 3 for the best correlation of the last 120 samples with their
  // past.
  MaxCrossCorrLagI16(last, ErasureWindow, lag - 3, lag + 3, &best, &bestLag);
  int32_t energy;
  EnergyScaledI16(last, ErasureWindow, 0, &energy);
  const int32_t target = FxRoundHigh(FxDouble(energy));
  // sidGain takes the rounded doubled energy, which G723CngDecode requantises when comfort noise
  // directly follows.
  state->sidGain = static_cast<int16_t>(target);
  const int32_t ccr = FxRoundHigh(best);
  state->interpolationIndex = 0;
  if (ccr <= 0)
    return;
  EnergyScaledI16(last - bestLag, ErasureWindow, 0, &energy);
  const int32_t lagged = FxRoundHigh(FxDouble(energy));
  // The lag is kept only when ccr squared exceeds one eighth of the two energies' product; a weak
  // or negative correlation leaves 0 and noise concealment.
  if ((lagged * target) >> 3 < ccr * ccr)
    state->interpolationIndex = static_cast<int16_t>(bestLag);
}

void G723RegenerateErased(G723DecoderState * state, int16_t * exc, int16_t * out)
{
  const int32_t lag = state->interpolationIndex;
  // A lag repeats the history's last lag samples at 3/4 amplitude: lag 50 puts 0.75 * exc[95 ..
  // 145) into out[0 .. 50), then out[50] = out[0] and on.
  if (lag) {
    for (int32_t i = 0; i < lag; ++i)
      out[i] = static_cast<int16_t>((exc[G723PitchMax - lag + i] * 3) >> 2);
    for (int32_t i = lag; i < G723FrameLength; ++i)
      out[i] = out[i - lag];
  } else {
    for (int32_t i = 0; i < G723FrameLength; ++i) {
      // Without a lag, a 16-bit linear congruential sequence scaled by the Q15 gain gives noise,
      // and the history is cleared.
      state->erasureSeed = FxLow16(state->erasureSeed * 521 + 259);
      out[i] = static_cast<int16_t>((state->interpolationGain * state->erasureSeed) >> 15);
    }
    memset(exc, 0, G723PitchMax * sizeof(int16_t));
  }
  memcpy(exc + G723PitchMax, out, G723FrameLength * sizeof(int16_t));
}

void G723CngDecode(G723DecoderState * state, G723FrameParams * params, int16_t * exc,
                   int16_t (*lpc)[G723LpcSetSize])
{
  G723FrameParams & p = *params;
  // A SID frame brings a new noise gain and LSPs; a failed LSP decode keeps prevLsp.
  if (p.frameType == G723FrameSid) {
    state->sidGain = G723DecodeSidGain(p.fixedGain[0]);
    const int16_t index[3] = { static_cast<int16_t>((p.lspIndex >> 16) & 0xFF),
                               static_cast<int16_t>((p.lspIndex >> 8) & 0xFF),
                               static_cast<int16_t>(p.lspIndex & 0xFF) };
    if (G723DecodeLsp(index, state->prevLsp, 0, state->sidLsp) != 0)
      memcpy(state->sidLsp, state->prevLsp, sizeof(state->sidLsp));
  } else if (state->prevFrameType == G723FrameActive) {
    // An untransmitted frame straight after speech has no SID, so G723ErasureInfo's energy is
    // quantised and decoded to a SID level.
    state->sidGain = G723DecodeSidGain(G723QuantizeSidGain(&state->sidGain, &state->noiseGain, 0));
  }
  // After speech the noise gain jumps to the SID gain; otherwise it moves an eighth of the way:
  // 800 toward 1600 gives (5600 + 1600) >> 3 = 900.
  if (state->prevFrameType == G723FrameActive)
    state->noiseGain = state->sidGain;
  else
    state->noiseGain = static_cast<int16_t>((7 * state->noiseGain + state->sidGain) >> 3);
  G723RandomExcitation(&state->noiseSeed, exc, state->noiseGain, p.rate, &p);
  G723InterpolateLsp(state->sidLsp, state->prevLsp, lpc);
  memcpy(state->prevLsp, state->sidLsp, sizeof(state->prevLsp));
}

void G723FormantPostfilter(G723DecoderState * state, int16_t * sub, const int16_t * lpc)
{
  int16_t scaled[G723SubframeLength];
  int32_t exponent = 3;
  RescaleToPeakCopyI16(sub, scaled, G723SubframeLength, &exponent);
  int32_t r0;
  EnergyScaledI16(scaled, G723SubframeLength, 0, &r0);
  int32_t r1 = 0;
  for (int n = 0; n + 1 < G723SubframeLength; ++n)
    r1 += scaled[n] * scaled[n + 1];
  // k is the lag-1 correlation over the energy in Q15, 0 when r0 is below 2^15: r0 = 2^30 and r1 =
  // 2^29 give 2^28 / 32768 = 8192.
  const int32_t k = (r0 >> 15) == 0 ? 0 : (r1 >> 1) / (r0 >> 15);
  state->tiltMemory = static_cast<int16_t>((3 * state->tiltMemory + k + 2) >> 2);
  // The smoothed value is weighted by -0.5 in Q15 and its low two bits cleared: tiltMemory 8192
  // gives -4096.
  const int32_t tilt = ((state->tiltMemory * -16384) >> 15) & ~3;

  int16_t coeffs[2 * G723LpcOrder];
  // Twenty coefficients: the LPC set times 0.65^k for the zeros, then times 0.75^k for the poles.
  MulShiftRoundI16(lpc, G723PostfilterZeroFactors, coeffs, G723LpcOrder, 15);
  MulShiftRoundI16(lpc, G723PostfilterPoleFactors, coeffs + G723LpcOrder, G723LpcOrder, 15);
  int32_t wide[G723SubframeLength + 1];
  // wide[0] takes postfilterMemory's last entry shifted up 16 bits, ahead of the 60 filtered
  // values in wide[1 .. 60].
  wide[0] = state->postfilterMemory[2 * G723LpcOrder - 1] * 65536;
  G723PoleZeroFilter60Wide(coeffs, sub, wide + 1, state->postfilterMemory);
  G723TiltCompensation(tilt, wide, sub);
  // The count is twice the exponent, an energy being a square, plus 3: exponent 2 gives -7.
  const int32_t energyIn = FxShiftSat32(r0, -(2 * exponent + 3));
  G723PostfilterGainScale(energyIn, sub, &state->postfilterGain);
}


int32_t G723GetScratchSize(int32_t * size)
{
  if (!size)
    return G723NullPointer;
  *size = G723ScratchBytes;
  return 0;
}

int32_t G723GetDecoderStateSize(int32_t * size)
{
  if (!size)
    return G723NullPointer;
  *size = static_cast<int32_t>(sizeof(G723DecoderState));
  return 0;
}

int32_t G723DecoderAttachScratch(G723DecoderState * state, void * scratch)
{
  if (!state || !scratch)
    return G723NullPointer;
  // Attaching resets the current pointer to the area's start.
  state->scratchStart = state->scratchCurrent = static_cast<uint8_t *>(scratch);
  state->scratchEnd = state->scratchStart + G723ScratchBytes;
  return 0;
}

int32_t G723DecoderInit(G723DecoderState * state, int32_t postfilter)
{
  if (!state)
    return G723NullPointer;
  // The scratch pointer survives the reset, so attaching before or after Init both work.
  uint8_t * scratch = state->scratchStart;
  memset(state, 0, sizeof(*state));
  if (scratch)
    G723DecoderAttachScratch(state, scratch);
  state->head.size = static_cast<int32_t>(sizeof(*state));
  state->head.tag = G723DecoderTag;
  state->head.flags = postfilter;
  memcpy(state->prevLsp, G723LspMeanVector, sizeof(state->prevLsp));
  memcpy(state->sidLsp, G723LspMeanVector, sizeof(state->sidLsp));
  state->postfilterGain = 4096;
  // Starting as if speech preceded sends a first lost frame to concealment rather than comfort
  // noise.
  state->prevFrameType = G723FrameActive;
  state->noiseSeed = G723NoiseSeedStart;
  return 0;
}

void G723SetFlags(G723CoderHead * record, int32_t flags)
{
  // No checks; G723DecoderPostfilter in flags turns both post-filters on.
  record->flags = flags;
}

int32_t G723DecodeFrame(G723DecoderState * state, const uint8_t * bytes, int16_t badFrame, int16_t * out)
{
  if (!state || !bytes || !out)
    return G723NullPointer;
  // Pointers, then size and tag, then the scratch area are checked, each failure returning before
  // the state changes.
  const int32_t status = CheckRecord(state);
  if (status != 0)
    return status;
  if (!state->scratchStart)
    return G723NullPointer;
  // Each frame draws scratch from scratchCurrent and hands all of it back afterwards.
  ScratchArea scratch(state->scratchCurrent);
  FrameDecoder(*state, scratch).Decode(bytes, badFrame, out);
  state->scratchCurrent = state->scratchStart;
  return 0;
}

} // extern "C"
