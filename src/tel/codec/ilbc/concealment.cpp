#include "tel/codec/ilbc/concealment.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ilbc {

namespace {

enum
{
  kCorrelationLength = 40,   // samples compared at each lag
  kLagRefinement = 3,        // lags searched beside the enhancer's
  kFadeInLength = kSubLength
};

// Gain after so many concealed samples: full for 40 ms, then less.
float GainAfter(int lostSamples)
{
  if (lostSamples <= 320)
    return 1.0f;
  if (lostSamples <= 640)
    return 0.9f;
  if (lostSamples <= 960)
    return 0.7f;
  if (lostSamples <= 1280)
    return 0.5f;
  return 0.0f;
}

// The lag at which the end of the residual best resembles what came one lag
// earlier, and that resemblance as a normalised correlation.
void FindPitch(const float * residual, int length, int lowest, int highest, int & lag, float & periodicity)
{
  const float * target = residual + length - kCorrelationLength;
  const double targetEnergy = [&] {
    double sum = 0.0;
    for (int i = 0; i < kCorrelationLength; ++i)
      sum += double(target[i]) * target[i];
    return sum;
  }();

  lag = highest;
  periodicity = 0.0f;
  double best = -1.0;
  for (int candidate = lowest; candidate <= highest; ++candidate) {
    const float * past = target - candidate;
    double correlation = 0.0;
    double energy = 0.0;
    for (int i = 0; i < kCorrelationLength; ++i) {
      correlation += double(target[i]) * past[i];
      energy += double(past[i]) * past[i];
    }
    const double normalised = energy > 0.0 && targetEnergy > 0.0
                            ? correlation / std::sqrt(energy * targetEnergy) : 0.0;
    if (normalised > best) {
      best = normalised;
      lag = candidate;
    }
  }
  periodicity = best > 0.0 ? static_cast<float>(best) : 0.0f;
}

// The residual continued periodically at the lag.
void Continue(const float * residual, int length, int lag, float * continuation, int count)
{
  for (int i = 0; i < count; ++i)
    continuation[i] = i < lag ? residual[length - lag + i] : continuation[i - lag];
}

unsigned NextRandom(unsigned & seed)
{
  seed = (seed * 69069u + 1u) & 0x7FFFFFFFu;
  return seed;
}

// The previous residual continued at the pitch lag and mixed with noise
// drawn from it: fully periodic above a periodicity of 0.7, pure noise
// below 0.4, at the energy of its parts; the gain moves from 1 to fade.
void ContinueWithNoise(ILbcDecoderState & state, float fade, float * residual)
{
  const int length = state.info.blockLength;
  float share = (state.periodicity - 0.4f) / 0.3f;
  share = share < 0.0f ? 0.0f : share > 1.0f ? 1.0f : share;
  const float mixGain = 1.0f / std::sqrt(share * share + (1.0f - share) * (1.0f - share));

  float periodic[kMaxBlockLength];
  Continue(state.previousResidual, length, state.previousLag, periodic, length);
  for (int i = 0; i < length; ++i) {
    const float noise = state.previousResidual[length - 1 - NextRandom(state.noiseSeed) % kMaxPitch];
    const float gain = 1.0f + (fade - 1.0f) * i / length;
    residual[i] = gain * mixGain * (share * periodic[i] + (1.0f - share) * noise);
  }
}

} // namespace

void ConcealFrame(ILbcDecoderState & state, float * residual, float * lpc)
{
  const int length = state.info.blockLength;
  if (state.consecutiveLost == 0) {
    int lowest = kMinPitch;
    int highest = kMaxPitch;
    if (state.useEnhancer) {
      lowest = std::max<int>(kMinPitch, state.lastLag - kLagRefinement);
      highest = std::min<int>(kMaxPitch, state.lastLag + kLagRefinement);
    }
    FindPitch(state.previousResidual, length, lowest, highest, state.previousLag, state.periodicity);
  }
  // The previous residual already carries the earlier fading: this frame
  // fades by the ratio of the gains, sample by sample.
  const float startGain = GainAfter(state.consecutiveLost * length);
  ++state.consecutiveLost;
  const float endGain = GainAfter(state.consecutiveLost * length);
  if (startGain > 0.0f)
    ContinueWithNoise(state, endGain / startGain, residual);
  else
    std::fill(residual, residual + length, 0.0f);

  std::memcpy(lpc, state.previousLpc, sizeof(state.previousLpc));
  std::memcpy(state.previousResidual, residual, length * sizeof(float));
  state.previousLost = 1;
}

void AcceptFrame(ILbcDecoderState & state, float * residual, const float * lpc)
{
  const int length = state.info.blockLength;
  if (state.previousLost) {
    float continuation[kFadeInLength];
    Continue(state.previousResidual, length, state.previousLag, continuation, kFadeInLength);
    for (int i = 0; i < kFadeInLength; ++i) {
      const float weight = float(kFadeInLength - i) / kFadeInLength;
      residual[i] = weight * continuation[i] + (1.0f - weight) * residual[i];
    }
  }
  state.consecutiveLost = 0;
  state.previousLost = 0;
  std::memcpy(state.previousLpc, lpc, sizeof(state.previousLpc));
  std::memcpy(state.previousResidual, residual, length * sizeof(float));
}

} // namespace ilbc
