/*
 * Hides lost audio frames by replaying the latest pitch period of good audio. Good and lost frames
 * go through RememberFrame and ConcealFrame in stream order, and both end in SaveFrame, which
 * appends to a short history and returns audio delayed by MaxOverlap samples, so fades can still
 * change samples not yet output. The first loss estimates the pitch by normalised
 * cross-correlation; later losses widen the period, fade it, then give silence.
 */
#include "pbase/audio/lossconcealer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int CorrelationWindow = 160;                   // samples matched against earlier audio
// Lag 0 here means a period of MaxPitch.
constexpr int CorrelationBuffer = CorrelationWindow + LossConcealer::MaxPitch;
constexpr int CoarseStep = 2;
constexpr int LagRange = LossConcealer::MaxPitch - LossConcealer::MinPitch;
constexpr float MinimumEnergy = 250.0f;                  // keeps quiet segments from scoring high
constexpr int ExtraOverlapPerFrame = 32;                 // longer fade-in after longer losses
constexpr float AttenuationPerFrame = 0.2f;
constexpr float AttenuationPerSample = 0.0025f;
constexpr int SilentFromFrame = 6;                       // lost frames before silence

float Clamp(float value)
{
  return std::min(32767.0f, std::max(-32768.0f, value));
}

// How well the segment matches the window, for the segment's energy.
float Score(float correlation, float energy)
{
  // The floor of 250 keeps near-silent segments from scoring high on tiny energies.
  return correlation / std::sqrt(std::max(energy, MinimumEnergy));
}

} // namespace


void LossConcealer::Reset()
{
  erasedCount = 0;
  // A loss before any good audio repeats the zeroed history, that is silence.
  pitchBufferEnd = pitchBuffer + HistorySamples;
  std::memset(history, 0, sizeof(history));
}


void LossConcealer::AddGoodFrames(short * samples, PINDEX count)
{
  // Whole frames only; fewer than FrameSamples trailing samples are ignored.
  for (; count >= FrameSamples; count -= FrameSamples, samples += FrameSamples)
    RememberFrame(samples);
}


void LossConcealer::ConcealFrames(short * samples, PINDEX count)
{
  for (; count >= FrameSamples; count -= FrameSamples, samples += FrameSamples)
    ConcealFrame(samples);
}


void LossConcealer::RememberFrame(short * frame)
{
  // The fade lasts overlapLength plus 32 per extra lost frame, e.g. 20 after three losses gives 20
  // + 2 × 32 = 84, capped at FrameSamples.
  if (erasedCount != 0) {
    short synthetic[FrameSamples];
    const int length = std::min<int>(overlapLength + (erasedCount - 1) * ExtraOverlapPerFrame, FrameSamples);
    GetSynthesisSamples(synthetic, length);
    OverlapAddAtEnd(frame, synthetic, length);
    erasedCount = 0;
  }
  SaveFrame(frame);
}


void LossConcealer::ConcealFrame(short * out)
{
  if (erasedCount == 0) {
    ConvertSamplesToFloat(history, pitchBuffer, HistorySamples);
    pitch = EstimatePitch();
    // Fades last a quarter period, e.g. pitch 80 gives 20 samples.
    overlapLength = pitch >> 2;
    std::memcpy(lastQuarter, pitchBufferEnd - overlapLength, overlapLength * sizeof(float));
    pitchOffset = 0;
    pitchBufferLength = pitch;
    pitchBufferStart = pitchBufferEnd - pitchBufferLength;
    // Join the end of the repeated period smoothly to its start.
    OverlapAddFloat(lastQuarter, pitchBufferStart - overlapLength, pitchBufferEnd - overlapLength, overlapLength);
    // Writes the blended tail over history not yet output, so the delayed audio leads straight
    // into the repeated period.
    ConvertFloatToSamples(pitchBufferEnd - overlapLength, history + HistorySamples - overlapLength, overlapLength);
    GetSynthesisSamples(out, FrameSamples);
  }
  else if (erasedCount <= 2) {
    // Widen the repeated segment by one period, fading from the old one.
    short tail[MaxOverlap];
    const int savedOffset = pitchOffset;
    // Keep the quarter period the old segment would have played next, to fade from it.
    GetSynthesisSamples(tail, overlapLength);
    pitchOffset = savedOffset;
    // Keeps the offset inside one period, so it stays valid in the widened buffer.
    while (pitchOffset > pitch)
      pitchOffset -= pitch;
    pitchBufferLength += pitch;
    pitchBufferStart = pitchBufferEnd - pitchBufferLength;
    OverlapAddFloat(lastQuarter, pitchBufferStart - overlapLength, pitchBufferEnd - overlapLength, overlapLength);
    GetSynthesisSamples(out, FrameSamples);
    // Fade from the old continuation into the widened segment.
    OverlapAddSamples(tail, out, out, overlapLength);
    ScaleSynthesis(out);
  }
  else if (erasedCount < SilentFromFrame) {
    GetSynthesisSamples(out, FrameSamples);
    ScaleSynthesis(out);
  }
  else
    std::memset(out, 0, FrameSamples * sizeof(short));

  // Six lost frames get synthetic audio, the seventh and later silence.
  ++erasedCount;
  SaveFrame(out);
}


void LossConcealer::SaveFrame(short * frame)
{
  std::memmove(history, history + FrameSamples, (HistorySamples - FrameSamples) * sizeof(short));
  std::memcpy(history + HistorySamples - FrameSamples, frame, FrameSamples * sizeof(short));
  // Returns the frame ending MaxOverlap samples before the newest sample.
  std::memcpy(frame, history + HistorySamples - FrameSamples - MaxOverlap, FrameSamples * sizeof(short));
}


int LossConcealer::EstimatePitch() const
{
  const float * window = pitchBufferEnd - CorrelationWindow;
  const float * correlation = pitchBufferEnd - CorrelationBuffer;

  // Coarse search: every second lag, every second sample.
  float energy = 0.0f;
  float product = 0.0f;
  for (int i = 0; i < CorrelationWindow; i += CoarseStep) {
    energy += correlation[i] * correlation[i];
    product += correlation[i] * window[i];
  }
  float bestScore = Score(product, energy);
  int bestLag = 0;
  // A segment at lag L starts MaxPitch − L samples before the window, which is the candidate
  // period.
  for (int lag = CoarseStep; lag <= LagRange; lag += CoarseStep) {
    const float * segment = correlation + lag;
    // Slide the energy sum by one step: drop the sample that left, add the one that entered.
    energy -= segment[-CoarseStep] * segment[-CoarseStep];
    energy += segment[CorrelationWindow - CoarseStep] * segment[CorrelationWindow - CoarseStep];
    product = 0.0f;
    for (int i = 0; i < CorrelationWindow; i += CoarseStep)
      product += segment[i] * window[i];
    const float score = Score(product, energy);
    // Ties go to the larger lag, the shorter period.
    if (score >= bestScore) {
      bestScore = score;
      bestLag = lag;
    }
  }

  // Fine search around the coarse result: every lag, every sample.
  const int first = std::max(bestLag - (CoarseStep - 1), 0);
  // E.g. coarse lag 40 checks 39 to 41, clipped to 0 and LagRange.
  const int last = std::min(bestLag + (CoarseStep - 1), static_cast<int>(LagRange));
  energy = 0.0f;
  product = 0.0f;
  for (int i = 0; i < CorrelationWindow; ++i) {
    energy += correlation[first + i] * correlation[first + i];
    product += correlation[first + i] * window[i];
  }
  bestScore = Score(product, energy);
  bestLag = first;
  for (int lag = first + 1; lag <= last; ++lag) {
    const float * segment = correlation + lag;
    energy -= segment[-1] * segment[-1];
    energy += segment[CorrelationWindow - 1] * segment[CorrelationWindow - 1];
    product = 0.0f;
    for (int i = 0; i < CorrelationWindow; ++i)
      product += segment[i] * window[i];
    const float score = Score(product, energy);
    if (score > bestScore) {
      bestScore = score;
      bestLag = lag;
    }
  }

  // Converts the lag to a period from MinPitch to MaxPitch.
  return MaxPitch - bestLag;
}


void LossConcealer::GetSynthesisSamples(short * out, int count)
{
  while (count > 0) {
    // Reads the period cyclically: length 80, offset 70 and count 30 take 10 samples, then 20 from
    // the start.
    const int run = std::min(pitchBufferLength - pitchOffset, count);
    ConvertFloatToSamples(pitchBufferStart + pitchOffset, out, run);
    pitchOffset += run;
    if (pitchOffset == pitchBufferLength)
      pitchOffset = 0;
    out += run;
    count -= run;
  }
}


void LossConcealer::ScaleSynthesis(short * frame) const
{
  // Gain is 1 on the second lost frame, 0.8 on the third, and falls 0.0025 per sample.
  float gain = 1.0f - (erasedCount - 1) * AttenuationPerFrame;
  for (int i = 0; i < FrameSamples; ++i) {
    frame[i] = static_cast<short>(frame[i] * gain);
    gain -= AttenuationPerSample;
  }
}


void LossConcealer::OverlapAddFloat(const float * left, const float * right, float * out, int count)
{
  // E.g. count 4 gives left weights 0.75, 0.5, 0.25, 0, so the last sample is all right input.
  const float step = 1.0f / count;
  float leftWeight = 1.0f - step;
  float rightWeight = step;
  for (int i = 0; i < count; ++i) {
    out[i] = Clamp(leftWeight * left[i] + rightWeight * right[i]);
    leftWeight -= step;
    rightWeight += step;
  }
}


void LossConcealer::OverlapAddSamples(const short * left, const short * right, short * out, int count)
{
  const float step = 1.0f / count;
  float leftWeight = 1.0f - step;
  float rightWeight = step;
  for (int i = 0; i < count; ++i) {
    out[i] = static_cast<short>(Clamp(leftWeight * left[i] + rightWeight * right[i]));
    leftWeight -= step;
    rightWeight += step;
  }
}


void LossConcealer::OverlapAddAtEnd(short * good, const short * synthetic, int count) const
{
  // Starts from the gain the loss reached, e.g. 0.6 after three lost frames, never below 0.
  const float gain = std::max(1.0f - (erasedCount - 1) * AttenuationPerFrame, 0.0f);
  const float step = 1.0f / count;
  float syntheticWeight = gain * (1.0f - step);
  float goodWeight = step;
  for (int i = 0; i < count; ++i) {
    good[i] = static_cast<short>(Clamp(syntheticWeight * synthetic[i] + goodWeight * good[i]));
    syntheticWeight -= gain * step;
    goodWeight += step;
  }
}


void LossConcealer::ConvertSamplesToFloat(const short * in, float * out, int count)
{
  for (int i = 0; i < count; ++i)
    out[i] = in[i];
}


void LossConcealer::ConvertFloatToSamples(const float * in, short * out, int count)
{
  // Truncates toward zero without clamping.
  for (int i = 0; i < count; ++i)
    out[i] = static_cast<short>(in[i]);
}
