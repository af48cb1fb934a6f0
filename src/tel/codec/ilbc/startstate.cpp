#include "tel/codec/ilbc/startstate.h"

#include "tel/codec/ilbc/constants.h"
#include "tel/codec/ilbc/filters.h"

#include <cmath>
#include <cstring>

namespace ilbc {

namespace {

// The state filtered by the all-pass filter z^-10 A(1/z) / A(z) as a
// circular convolution: the response to the state and as many zeros, its
// tail folded back onto its head.
void CircularAllPass(const float * input, int length, const float * a, float * output)
{
  float numerator[kOrder + 1];
  for (int k = 0; k <= kOrder; ++k)
    numerator[k] = a[kOrder - k];

  float padded[kOrder + 2 * kMaxStateLength] = {};
  float filtered[kOrder + 2 * kMaxStateLength] = {};
  std::memcpy(padded + kOrder, input, length * sizeof(float));
  AllZeroFilter(padded + kOrder, 2 * length, numerator, kOrder, filtered + kOrder);
  AllPoleFilter(filtered + kOrder, 2 * length, a, kOrder);
  for (int k = 0; k < length; ++k)
    output[k] = filtered[kOrder + k] + filtered[kOrder + length + k];
}

int NearestLevel(float value, const float * levels, int count)
{
  int best = 0;
  float bestDistance = std::fabs(value - levels[0]);
  for (int i = 1; i < count; ++i) {
    const float distance = std::fabs(value - levels[i]);
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

// Computed in double precision and rounded once, as Cosine in the LPC code.
float ScaleOf(int scaleIndex)
{
  return static_cast<float>(std::pow(10.0, static_cast<double>(kStateScaleLevels[scaleIndex])) / kStateScaleDivisor);
}

} // namespace

int ChooseStartBlock(const float * residual, int subframes)
{
  // Energy of each block, tapered at both ends and weighted towards the
  // middle of the frame.
  const float * weights = subframes == 4 ? kStartBlockWeights + 1 : kStartBlockWeights;
  int best = 1;
  float bestEnergy = -1.0f;
  for (int start = 1; start < subframes; ++start) {
    const float * block = residual + (start - 1) * kSubLength;
    float energy = 0.0f;
    for (int i = 0; i < kStateBlockLength; ++i) {
      float weight = 1.0f;
      if (i < 5)
        weight = kEnergyRamp[i];
      else if (i >= kStateBlockLength - 5)
        weight = kEnergyRamp[kStateBlockLength - 1 - i];
      energy += weight * block[i] * block[i];
    }
    energy *= weights[start - 1];
    if (energy > bestEnergy) {
      bestEnergy = energy;
      best = start;
    }
  }
  return best;
}

bool StateIsFirst(const float * blockResidual, int stateLength)
{
  const float first = Dot(blockResidual, blockResidual, stateLength);
  const float * last = blockResidual + kStateBlockLength - stateLength;
  return first > Dot(last, last, stateLength);
}

void EncodeStartState(const float * residual, const float * synthesisFilter,
                      const float * weightingFilters, int stateLength, bool stateFirst,
                      int & scaleIndex, int * sampleIndices)
{
  float state[kMaxStateLength];
  CircularAllPass(residual, stateLength, synthesisFilter, state);

  float maximum = 0.0f;
  for (int k = 0; k < stateLength; ++k)
    maximum = std::fmax(maximum, std::fabs(state[k]));
  const float logMaximum = maximum > 1.0f ? static_cast<float>(std::log10(static_cast<double>(maximum))) : 0.0f;
  scaleIndex = NearestLevel(logMaximum, kStateScaleLevels, 64);
  const float normalise = 1.0f / ScaleOf(scaleIndex);

  // Each sample takes the level nearest to its value corrected by the
  // weighted error so far, which leaves the error shaped like A(z/g).
  const int secondSubframe = stateFirst ? kSubLength : stateLength - kSubLength;
  float weightedError[kOrder + kMaxStateLength] = {};
  float * error = weightedError + kOrder;
  const float * weighting = weightingFilters;
  for (int n = 0; n < stateLength; ++n) {
    if (n == secondSubframe)
      weighting = weightingFilters + kOrder + 1;
    float prediction = 0.0f;
    for (int k = 1; k <= kOrder; ++k)
      prediction += weighting[k] * error[n - k];
    const float value = state[n] * normalise;
    const int index = NearestLevel(value - prediction, kStateLevels, 8);
    sampleIndices[n] = index;
    error[n] = value - kStateLevels[index] - prediction;
  }
}

void DecodeStartState(int scaleIndex, const int * sampleIndices, const float * synthesisFilter,
                      int stateLength, float * residual)
{
  // The inverse of the all-pass filter is the same filter run backwards in
  // time.
  const float scale = ScaleOf(scaleIndex);
  float reversed[kMaxStateLength] = {};
  for (int k = 0; k < stateLength; ++k)
    reversed[k] = scale * kStateLevels[sampleIndices[stateLength - 1 - k]];
  float filtered[kMaxStateLength];
  CircularAllPass(reversed, stateLength, synthesisFilter, filtered);
  for (int k = 0; k < stateLength; ++k)
    residual[k] = filtered[stateLength - 1 - k];
}

} // namespace ilbc
