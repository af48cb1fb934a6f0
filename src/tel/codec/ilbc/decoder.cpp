/*
 * Decodes one frame at a time into speech, or conceals the frame when it is lost or invalid.
 * ILbcDecode reads and checks the parameters, rebuilds the residual from the start state outward
 * through the codebook, and passes it to the concealment state. It then synthesises speech with
 * per-subframe filters, either directly or after the enhancer, which delays its output and so
 * reuses the previous frame's filters. The output high-pass and the overflow check come last, and
 * each frame leaves filters, LSFs, residual and filter memories in the state for the next one.
 * ILbcInitDecoder must run first to set up that state.
 */
#include "tel/codec/ilbc/ilbc.h"

#include "tel/codec/ilbc/bitstream.h"
#include "tel/codec/ilbc/concealment.h"
#include "tel/codec/ilbc/enhancer.h"
#include "tel/codec/ilbc/filters.h"
#include "tel/codec/ilbc/frame.h"
#include "tel/codec/ilbc/lpc.h"
#include "tel/codec/ilbc/startstate.h"

#include <cmath>
#include <cstring>

using namespace ilbc;

namespace {

const int kFilterLength = kOrder + 1;

// The frame's parameters with the codebook indices as the codebook numbers
// them; false for a frame that cannot be valid.
bool ReadFrame(const ILbcModeInfo & info, const unsigned char * bytes, FrameParameters & parameters)
{
  UnpackFrame(info, bytes, parameters);
  // Only start blocks from 1 to subframes - 1 pass, for example 1 to 5 for 6 subframes;
  // DecodeResidual indexes filters at startBlock - 1, so it relies on startBlock being at least 1.
  if (parameters.emptyFrame != 0 || parameters.startBlock < 1 || parameters.startBlock >= info.subframes)
    return false;

  const CodebookLayout stateLayout(kStateCodebookMemory, kStateBlockLength - info.stateLength);
  const CodebookLayout layout(kCodebookMemory, kSubLength);
  // Subblock -1 is the rest of the start block, coded over the 85-sample memory with vectors of 80
  // minus the state length; the other subblocks are 40-sample subframes over the 147-sample
  // memory.
  for (int subblock = -1; subblock < info.analysisSubframes; ++subblock) {
    CodebookChoice & choice = subblock < 0 ? parameters.extra : parameters.subblocks[subblock];
    for (int stage = 0; stage < kStages; ++stage) {
      choice.index[stage] = CodebookIndex(subblock < 0 ? stateLayout : layout, choice.index[stage],
                                          CodebookIndexBits(info, subblock, stage));
      // CodebookIndex answers -1 when the bits or the codebook cannot hold the sent index, and
      // such a frame is concealed instead of decoded.
      if (choice.index[stage] < 0)
        return false;
    }
  }
  return true;
}

// The residual of a valid frame; its synthesis filters.
void DecodeResidual(ILbcDecoderState & state, const FrameParameters & parameters, float * residual, float * filters)
{
  const ILbcModeInfo & info = state.info;
  float lsf[kMaxLpcSets * kOrder];
  for (int set = 0; set < info.lpcSets; ++set)
    DequantizeLsf(parameters.lsf + set * kLsfSplits, lsf + set * kOrder);
  // The per-subframe filters are interpolated from the previous frame's last quantised LSF set, so
  // that set may be replaced only afterwards.
  SubframeFilters(state.previousQuantizedLsf, lsf, info.subframes, info.lpcSets, filters);
  std::memcpy(state.previousQuantizedLsf, lsf + (info.lpcSets - 1) * kOrder, sizeof(state.previousQuantizedLsf));

  const int startBlock = parameters.startBlock;
  const bool stateFirst = parameters.stateFirst != 0;
  // The start state has to be in the residual before the walk, because the codebook memory of
  // every other part is taken from residual that is already decoded.
  DecodeStartState(parameters.stateScale, parameters.state, filters + (startBlock - 1) * kFilterLength,
                   info.stateLength, residual + StateStart(info, startBlock, stateFirst));
  WalkCodebookParts(info, startBlock, stateFirst, residual,
                    [&](const CodebookLayout & layout, const float * memory, int subblock, int, int, bool,
                        float * excitation) {
    ConstructExcitation(layout, memory, subblock < 0 ? parameters.extra : parameters.subblocks[subblock],
                        excitation);
  });
}

// Synthesis of the enhanced residual, which lags the frame: its first
// subframes still belong to the previous frame and take its filters.
void SynthesiseEnhanced(ILbcDecoderState & state, const float * residual, const float * filters, float * speech)
{
  const ILbcModeInfo & info = state.info;
  Enhance(state, residual, speech);
  // The enhancer delay is 40 samples for 20 ms frames and 80 otherwise, so one or two subframes
  // are delayed.
  const int delayed = EnhancerDelay(info) / kSubLength;
  for (int subframe = 0; subframe < info.subframes; ++subframe) {
    // With 6 subframes and 2 delayed, subframes 0 and 1 take the previous frame's filters 4 and 5,
    // and subframe 2 takes this frame's filter 0; previousFilters must therefore still hold the
    // last frame's filters when this runs.
    const float * filter = subframe < delayed
                         ? state.previousFilters + (info.subframes - delayed + subframe) * kFilterLength
                         : filters + (subframe - delayed) * kFilterLength;
    SynthesisFilter(speech + subframe * kSubLength, kSubLength, filter, state.synthesisMemory);
  }
}

void Synthesise(ILbcDecoderState & state, const float * residual, const float * filters, float * speech)
{
  // Filtering works in place on a copy of the residual, and the filter memory carries over from
  // subframe to subframe and from frame to frame.
  std::memcpy(speech, residual, state.info.blockLength * sizeof(float));
  for (int subframe = 0; subframe < state.info.subframes; ++subframe)
    SynthesisFilter(speech + subframe * kSubLength, kSubLength, filters + subframe * kFilterLength,
                    state.synthesisMemory);
}

// After a frame that overflowed the filters (possible only for frames that
// no encoder makes), the memories start afresh rather than carry the
// overflow on.
void RecoverFromOverflow(ILbcDecoderState & state, float * speech)
{
  const int length = state.info.blockLength;
  for (int i = 0; i < length; ++i) {
    // Zeroing the previous residual here also makes any later concealment start from silence.
    if (!std::isfinite(speech[i])) {
      std::memset(speech, 0, length * sizeof(float));
      std::memset(state.synthesisMemory, 0, sizeof(state.synthesisMemory));
      std::memset(state.highPassMemory, 0, sizeof(state.highPassMemory));
      std::memset(state.previousResidual, 0, sizeof(state.previousResidual));
      std::memset(state.enhancerBuffer, 0, sizeof(state.enhancerBuffer));
      return;
    }
  }
}

} // namespace

int ILbcInitDecoder(ILbcDecoderState * state, int mode, int useEnhancer)
{
  if (state == nullptr)
    return 0;
  std::memset(state, 0, sizeof(*state));
  if (!SetModeInfo(state->info, mode))
    return 0;
  // The first frame's LSFs are interpolated from the mean LSFs, which is also the encoder's
  // starting point.
  std::memcpy(state->previousQuantizedLsf, kLsfMean, sizeof(kLsfMean));
  for (int subframe = 0; subframe < kMaxSubframes; ++subframe)
    state->previousFilters[subframe * kFilterLength] = 1.0f;
  state->lastLag = kMinPitch;
  state->previousLag = kMaxPitch;
  // The same pass-through filter is used when concealing before any good frame has arrived.
  state->previousLpc[0] = 1.0f;
  state->noiseSeed = 777;
  state->useEnhancer = useEnhancer ? 1 : 0;
  for (float & period : state->enhancerPeriod)
    period = 40.0f;
  // This is the number of samples each decode call writes.
  return state->info.blockLength;
}

void ILbcDecode(float * block, const unsigned char * bytes, ILbcDecoderState * state, int decodeMode)
{
  if (state == nullptr || !IsValidMode(state->info))
    return;
  const ILbcModeInfo & info = state->info;

  float residual[kMaxBlockLength];
  float filters[kMaxSubframes * kFilterLength];
  FrameParameters parameters;
  // A decode mode other than 1, missing bytes or an invalid frame all lead to concealment.
  if (decodeMode == 1 && bytes != nullptr && ReadFrame(info, bytes, parameters)) {
    DecodeResidual(*state, parameters, residual, filters);
    // AcceptFrame may blend the start of the residual after a loss, so it must run before
    // synthesis.
    AcceptFrame(*state, residual, filters + (info.subframes - 1) * kFilterLength);
  }
  else {
    float lpc[kFilterLength];
    ConcealFrame(*state, residual, lpc);
    // A concealed frame uses one filter for all of its subframes.
    for (int subframe = 0; subframe < info.subframes; ++subframe)
      std::memcpy(filters + subframe * kFilterLength, lpc, sizeof(lpc));
  }

  float speech[kMaxBlockLength];
  if (state->useEnhancer)
    SynthesiseEnhanced(*state, residual, filters, speech);
  else
    Synthesise(*state, residual, filters, speech);
  // These are stored only after synthesis, because the enhanced path reads the previous frame's
  // filters.
  std::memcpy(state->previousFilters, filters, info.subframes * kFilterLength * sizeof(float));
  SecondOrderFilter(speech, info.blockLength, kOutputHighPass, state->highPassMemory);
  // This runs after the high-pass so that the high-pass memory is reset as well when any output
  // sample is not finite.
  RecoverFromOverflow(*state, speech);
  std::memcpy(block, speech, info.blockLength * sizeof(float));
}

short ILbcSampleFromFloat(float value)
{
  if (value >= 32767.0f)
    return 32767;
  if (value <= -32768.0f)
    return -32768;
  // NaN fails both comparisons above, so it is caught here; any other value is truncated toward
  // zero by the cast, so -1.7 becomes -1.
  if (value != value)
    return 0;
  return static_cast<short>(value);
}
