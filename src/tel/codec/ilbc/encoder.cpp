/*
 * Encodes one frame of samples into the bytes of a frame, following the decoder's steps in
 * reverse. ILbcEncode high-passes the input, then analyses and quantises the LSFs through the
 * look-back buffer. It inverse-filters with the quantised filters to get the residual, codes the
 * start state, and then codes each remaining part by a codebook search whose memory is the
 * residual as the decoder will rebuild it. The state carried between frames holds the high-pass
 * and analysis filter memories, the look-back buffer and the last exact and quantised LSF sets,
 * and ILbcInitEncoder must set it up first.
 */
#include "tel/codec/ilbc/ilbc.h"

#include "tel/codec/ilbc/bitstream.h"
#include "tel/codec/ilbc/filters.h"
#include "tel/codec/ilbc/frame.h"
#include "tel/codec/ilbc/lpc.h"
#include "tel/codec/ilbc/startstate.h"

#include <cstring>

using namespace ilbc;

namespace {

const int kFilterLength = kOrder + 1;

// The LSF sets of the frame now in the look-back buffer: for 30 ms frames
// first one over the buffer's start with the symmetric window, and always
// one over the last 240 samples with the asymmetric window, which weighs
// the newest samples most.
void AnalyseFrame(ILbcEncoderState & state, const float * samples, float * lsf)
{
  const int length = state.info.blockLength;
  // These are the samples kept for the next frame: 60 for 240-sample frames and 140 for 160-sample
  // ones, so the buffer always ends with the newest frame.
  const int kept = kLpcBufferLength - length;
  float * buffer = state.lpcBuffer;
  std::memcpy(buffer + kept, samples, length * sizeof(float));
  for (int set = 0; set < state.info.lpcSets; ++set) {
    const bool last = set == state.info.lpcSets - 1;
    float a[kFilterLength];
    // The last set starts at buffer + 60 with a 240-sample window, so it covers the buffer's last
    // 240 samples; the first set's window starts at the beginning of the buffer.
    AnalyseWindow(last ? buffer + kLookback : buffer, last ? kAsymmetricWindow : kHannWindow, a);
    LpcToLsf(a, lsf + set * kOrder);
  }
  // The shift moves the kept samples to the front of the buffer for the next call.
  std::memmove(buffer, buffer + length, kept * sizeof(float));
}

} // namespace

int ILbcInitEncoder(ILbcEncoderState * state, int mode)
{
  if (state == nullptr)
    return 0;
  std::memset(state, 0, sizeof(*state));
  if (!SetModeInfo(state->info, mode))
    return 0;
  // Both LSF histories start at the mean, matching the decoder's quantised history so that the
  // first frame's synthesis filters agree.
  std::memcpy(state->previousLsf, kLsfMean, sizeof(kLsfMean));
  std::memcpy(state->previousQuantizedLsf, kLsfMean, sizeof(kLsfMean));
  // This is the number of bytes each encode call writes.
  return state->info.bytesPerFrame;
}

void ILbcEncode(unsigned char * bytes, const float * block, ILbcEncoderState * state)
{
  if (state == nullptr || !IsValidMode(state->info))
    return;
  const ILbcModeInfo & info = state->info;
  const int length = info.blockLength;
  FrameParameters parameters = {};

  float samples[kMaxBlockLength];
  // The samples are copied because the high-pass works in place and the input is const.
  std::memcpy(samples, block, length * sizeof(float));
  SecondOrderFilter(samples, length, kInputHighPass, state->highPassMemory);

  // Filters: synthesis from the quantised LSFs, perceptual weighting from
  // the exact ones.
  float lsf[kMaxLpcSets * kOrder];
  float quantized[kMaxLpcSets * kOrder];
  AnalyseFrame(*state, samples, lsf);
  for (int set = 0; set < info.lpcSets; ++set)
    QuantizeLsf(lsf + set * kOrder, parameters.lsf + set * kLsfSplits, quantized + set * kOrder);
  float synthesis[kMaxSubframes * kFilterLength];
  float weighting[kMaxSubframes * kFilterLength];
  SubframeFilters(state->previousQuantizedLsf, quantized, info.subframes, info.lpcSets, synthesis);
  // The weighting filters come from the unquantised LSFs with the weighting chirp, while the
  // synthesis filters get no extra expansion so that they equal the decoder's.
  SubframeFilters(state->previousLsf, lsf, info.subframes, info.lpcSets, weighting, kWeightingChirp);
  const int lastSet = (info.lpcSets - 1) * kOrder;
  std::memcpy(state->previousLsf, lsf + lastSet, sizeof(state->previousLsf));
  std::memcpy(state->previousQuantizedLsf, quantized + lastSet, sizeof(state->previousQuantizedLsf));

  float residual[kMaxBlockLength];
  std::memcpy(residual, samples, length * sizeof(float));
  // Inverse filtering uses the same quantised filters the decoder synthesises with, and
  // analysisMemory carries over across subframes and frames.
  for (int subframe = 0; subframe < info.subframes; ++subframe)
    AnalysisFilter(residual + subframe * kSubLength, kSubLength, synthesis + subframe * kFilterLength,
                   state->analysisMemory);

  // The start state, decoded as the decoder will see it.
  const int startBlock = ChooseStartBlock(residual, info.subframes);
  const bool stateFirst = StateIsFirst(residual + BlockStart(startBlock), info.stateLength);
  const int stateStart = StateStart(info, startBlock, stateFirst);
  const float * blockSynthesis = synthesis + (startBlock - 1) * kFilterLength;
  parameters.startBlock = startBlock;
  parameters.stateFirst = stateFirst ? 1 : 0;
  EncodeStartState(residual + stateStart, blockSynthesis, weighting + (startBlock - 1) * kFilterLength,
                   info.stateLength, stateFirst, parameters.stateScale, parameters.state);
  float decoded[kMaxBlockLength];
  // The codebook searches must run on the reconstructed start state rather than the exact
  // residual, or the encoder's memory would drift from the decoder's.
  DecodeStartState(parameters.stateScale, parameters.state, blockSynthesis, info.stateLength, decoded + stateStart);

  WalkCodebookParts(info, startBlock, stateFirst, decoded,
                    [&](const CodebookLayout & layout, const float * memory, int subblock, int subframe,
                        int position, bool reversed, float * excitation) {
    float target[kSubLength];
    // Reversed parts are coded backwards, with target k read from position - k.
    for (int k = 0; k < layout.vectorLength; ++k)
      target[k] = residual[reversed ? position - k : position + k];
    int indexBits[kStages];
    for (int stage = 0; stage < kStages; ++stage)
      indexBits[stage] = CodebookIndexBits(info, subblock, stage);

    CodebookChoice choice;
    // Rows of the search-range table are indexed by subblock + 1, because the extra start-block
    // part is subblock -1.
    SearchCodebook(layout, memory, target, weighting + subframe * kFilterLength, kSearchRange[subblock + 1],
                   indexBits, choice);
    // The excitation written here is what the decoder's ConstructExcitation gives from the same
    // choice, so later parts search over the same memory the decoder will have.
    ConstructExcitation(layout, memory, choice, excitation);

    CodebookChoice & sent = subblock < 0 ? parameters.extra : parameters.subblocks[subblock];
    for (int stage = 0; stage < kStages; ++stage) {
      // CodedIndex reverses the CodebookIndex call in the decoder's ReadFrame.
      sent.index[stage] = CodedIndex(layout, choice.index[stage], indexBits[stage]);
      sent.gain[stage] = choice.gain[stage];
    }
  });

  PackFrame(info, parameters, bytes);
}
