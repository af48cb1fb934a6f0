#include "tel/codec/ilbc/enhancer.h"

#include <cmath>
#include <cstring>

namespace ilbc {

namespace {

enum
{
  kNeighbours = 3,          // periods searched on each side of a block
  kSlop = 2,                // samples a period may differ from its estimate
  kFilterHalf = 3,          // half length of the fractional-delay filter
  kUpsampling = 4,
  kCorrelationReach = kSlop + kFilterHalf,
  kDownsampledLength = kEnhancerBufferLength / 2,
  kMinDownsampledLag = kMinPitch / 2,
  kMaxDownsampledLag = kMaxPitch / 2
};

// Pitch of each new block, estimated on the buffer downsampled by two.
void EstimatePeriods(ILbcDecoderState & state, int newBlocks)
{
  const float * buffer = state.enhancerBuffer;
  float downsampled[kDownsampledLength];
  for (int m = 0; m < kDownsampledLength; ++m) {
    float sum = 0.0f;
    for (int t = 0; t < 7; ++t) {
      const int j = 2 * m - 3 + t;
      if (j >= 0 && j < kEnhancerBufferLength)
        sum += kDownsamplingFilter[t] * buffer[j];
    }
    downsampled[m] = sum;
  }

  const int half = kEnhancerBlock / 2;
  for (int block = kEnhancerBlocks - newBlocks; block < kEnhancerBlocks; ++block) {
    const float * target = downsampled + block * half;
    int bestLag = 0;
    float bestMeasure = 0.0f;
    for (int lag = kMinDownsampledLag; lag <= kMaxDownsampledLag; ++lag) {
      const float * past = target - lag;
      float correlation = 0.0f;
      float energy = 0.0f;
      for (int i = 0; i < half; ++i) {
        correlation += target[i] * past[i];
        energy += past[i] * past[i];
      }
      if (correlation > 0.0f && energy > 0.0f) {
        const float measure = correlation / std::sqrt(energy);
        if (bestLag == 0 || measure > bestMeasure) {
          bestLag = lag;
          bestMeasure = measure;
        }
      }
    }
    if (bestLag != 0)
      state.enhancerPeriod[block] = 2.0f * bestLag;
  }
}

float PeriodAt(const ILbcDecoderState & state, float position)
{
  int block = static_cast<int>(position) / kEnhancerBlock;
  block = block < 0 ? 0 : block >= kEnhancerBlocks ? kEnhancerBlocks - 1 : block;
  return state.enhancerPeriod[block];
}

// The block of samples starting at start - phase / 4 (phase 0 to 3).
void FractionalSegment(const float * buffer, int start, int phase, float * segment)
{
  const float * taps = kEnhancerPolyphase[phase];
  for (int n = 0; n < kEnhancerBlock; ++n) {
    const float * x = buffer + start + n - kFilterHalf;
    float sum = 0.0f;
    for (int t = 0; t <= 2 * kFilterHalf; ++t)
      sum += x[t] * taps[t];
    segment[n] = sum;
  }
}

// Where near the estimated start the buffer best matches the reference, to
// a quarter sample; false when the search would leave the buffer.
bool FindSegment(const float * buffer, const float * reference, float estimate, float * segment, float & found)
{
  const int centre = static_cast<int>(std::floor(estimate + 0.5f));
  if (centre - kCorrelationReach < 0 || centre + kCorrelationReach + kEnhancerBlock > kEnhancerBufferLength)
    return false;

  float correlation[2 * kCorrelationReach + 1];
  for (int d = -kCorrelationReach; d <= kCorrelationReach; ++d) {
    const float * x = buffer + centre + d;
    float sum = 0.0f;
    for (int n = 0; n < kEnhancerBlock; ++n)
      sum += reference[n] * x[n];
    correlation[d + kCorrelationReach] = sum;
  }

  // The correlation between integer lags comes from the same interpolation
  // filter: the offset m - phase / 4, within the slop.
  int bestOffset = 0;
  int bestPhase = 0;
  float best = correlation[kCorrelationReach];
  for (int m = -kSlop; m <= kSlop; ++m) {
    for (int phase = 0; phase < kUpsampling; ++phase) {
      if (m * kUpsampling - phase < -kSlop * kUpsampling)
        continue;
      float value = 0.0f;
      for (int t = 0; t <= 2 * kFilterHalf; ++t)
        value += correlation[m - kFilterHalf + t + kCorrelationReach] * kEnhancerPolyphase[phase][t];
      if (value > best) {
        best = value;
        bestOffset = m;
        bestPhase = phase;
      }
    }
  }

  FractionalSegment(buffer, centre + bestOffset, bestPhase, segment);
  found = centre + bestOffset - 0.25f * bestPhase;
  return true;
}

// Moves the block towards the smoothed one within the allowed distance,
// keeping its energy.
void Constrain(const float * block, const float * smooth, float * out)
{
  float w00 = 0.0f;
  float w10 = 0.0f;
  float w11 = 0.0f;
  for (int n = 0; n < kEnhancerBlock; ++n) {
    w00 += block[n] * block[n];
    w10 += smooth[n] * block[n];
    w11 += smooth[n] * smooth[n];
  }
  if (!(w00 > 0.0f) || !(w11 > 0.0f)) {
    std::memcpy(out, block, kEnhancerBlock * sizeof(float));
    return;
  }

  // The smooth block scaled to the block's energy, when close enough.
  const float scale = std::sqrt(w00 / w11);
  float distance = 0.0f;
  for (int n = 0; n < kEnhancerBlock; ++n) {
    const float d = block[n] - scale * smooth[n];
    distance += d * d;
  }
  if (distance <= kEnhancerAlpha * w00) {
    for (int n = 0; n < kEnhancerBlock; ++n)
      out[n] = scale * smooth[n];
    return;
  }

  // Otherwise a * smooth + b * block at exactly the allowed distance and
  // the block's energy.
  const float ratio10 = w10 / w00;
  const float denominator = w11 / w00 - ratio10 * ratio10;
  if (!(denominator > 0.0001f)) {
    std::memcpy(out, block, kEnhancerBlock * sizeof(float));
    return;
  }
  const float a = std::sqrt((kEnhancerAlpha - kEnhancerAlpha * kEnhancerAlpha / 4.0f) / denominator);
  const float b = 1.0f - kEnhancerAlpha / 2.0f - a * ratio10;
  for (int n = 0; n < kEnhancerBlock; ++n)
    out[n] = a * smooth[n] + b * block[n];
}

// Weights of the neighbours one to three periods away.
const float kNeighbourWeights[kNeighbours] = { 0.8535534f, 0.5f, 0.1464466f };

void EnhanceBlock(const ILbcDecoderState & state, int start, float * out)
{
  const float * buffer = state.enhancerBuffer;
  const float * block = buffer + start;
  float smooth[kEnhancerBlock] = {};

  // Walk a period at a time backwards, then forwards, each segment found
  // by its likeness to the one before it.
  for (int direction = -1; direction <= 1; direction += 2) {
    float reference[kEnhancerBlock];
    std::memcpy(reference, block, sizeof(reference));
    float position = static_cast<float>(start);
    for (int step = 0; step < kNeighbours; ++step) {
      const float estimate = position + direction * PeriodAt(state, position + kEnhancerBlock / 2);
      float segment[kEnhancerBlock];
      if (!FindSegment(buffer, reference, estimate, segment, position))
        break;
      for (int n = 0; n < kEnhancerBlock; ++n)
        smooth[n] += kNeighbourWeights[step] * segment[n];
      std::memcpy(reference, segment, sizeof(reference));
    }
  }
  Constrain(block, smooth, out);
}

} // namespace

int EnhancerDelay(const ILbcModeInfo & info)
{
  return info.mode == 20 ? kEnhancerBlock / 2 : kEnhancerBlock;
}

void Enhance(ILbcDecoderState & state, const float * residual, float * enhanced)
{
  const int length = state.info.blockLength;
  float * buffer = state.enhancerBuffer;
  std::memmove(buffer, buffer + length, (kEnhancerBufferLength - length) * sizeof(float));
  std::memcpy(buffer + kEnhancerBufferLength - length, residual, length * sizeof(float));

  const int newBlocks = length / kEnhancerBlock;
  std::memmove(state.enhancerPeriod, state.enhancerPeriod + newBlocks,
               (kEnhancerBlocks - newBlocks) * sizeof(float));
  EstimatePeriods(state, newBlocks);
  state.lastLag = static_cast<int>(state.enhancerPeriod[kEnhancerBlocks - 1]);

  const int first = kEnhancerBufferLength - length - EnhancerDelay(state.info);
  for (int block = 0; block < newBlocks; ++block)
    EnhanceBlock(state, first + block * kEnhancerBlock, enhanced + block * kEnhancerBlock);
}

} // namespace ilbc
