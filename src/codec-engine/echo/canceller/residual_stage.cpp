/*
 * Runs the residual stage on 16-sample sub-blocks. The histories shift, then the noise tracker and
 * the residual controller run on the two cores. When enabled, the output is then muted during
 * start-up or passed through the attenuators in 16-bit form, and comfort noise may be added last.
 * Each attenuator keeps its own Q14 power trackers, a double-talk hangover and a convergence
 * state. The attenuators run one after another on the same samples, so each one cuts what the
 * previous one left.
 */
#include "codec-engine/echo/canceller/residual_stage.h"

#include "codec-engine/echo/random/random_uniform.h"
#include "codec-engine/echo/residual/residual.h"
#include "codec-engine/echo/scaling/scale_i16.h"
#include "codec-engine/primitives/arithmetic.h"
#include "codec-engine/primitives/memory.h"

#include <math.h>

namespace {

constexpr int32_t half = 8;
constexpr float noiseLevel = 3.0f;

// Toward zero, saturated to 16 bits.
int16_t ToI16(double value)
{
  // Saturates first, then truncates toward zero: 1.9 becomes 1 and -40000.0 becomes -32768.
  if (value >= 32767.0)
    return 32767;
  if (value <= -32768.0)
    return -32768;
  return static_cast<int16_t>(static_cast<int32_t>(value));
}

void ToI16(const float * src, int16_t * dst)
{
  for (int32_t i = 0; i < EcSubBlockSamples; ++i)
    dst[i] = ToI16(src[i]);
}

// Moves the history on by one sub-block and puts the new one at its end.
void Shift(float * history, int32_t length, const float * block)
{
  MoveF32(history + EcSubBlockSamples, history, length - EcSubBlockSamples);
  CopyF32(block, history + length - EcSubBlockSamples, EcSubBlockSamples);
}

// The mean of 8 squares: the sum stays below 2^33 in 64 bits, and the shift by 3 divides by 8.
int32_t MeanSquare(const int16_t * x)
{
  int64_t sum = 0;
  for (int32_t i = 0; i < half; ++i)
    sum += int32_t(x[i]) * x[i];
  return static_cast<int32_t>(sum >> 3);
}

int32_t Track(int32_t old, int64_t keep, int32_t value, int64_t take)
{
  // One-pole smoothing in Q14. Each keep/take pair sums to 16384, so the slow trackers move
  // 82/16384 (about 0.5%) toward the new value and the fast ones 312/16384 (about 1.9%).
  return static_cast<int32_t>((keep * old + take * value) >> 14);
}

void Scale(int16_t * samples, int64_t gain, int32_t shift)
{
  MulConstScaleInPlaceI16(static_cast<int32_t>(gain), samples, half, shift);
}

} // namespace

int32_t EcAttenuatorStep(EcAttenuatorState * att, const int16_t * pre, int16_t * post,
                         const int16_t * far, const int16_t * near, int32_t noise)
{
  int32_t last = 0;
  // The trackers and the decisions run once per 8-sample half, so each sub-block advances them
  // twice and the hangover counts halves.
  for (int32_t h = 0; h < 2 * half; h += half) {
    const int32_t pn = MeanSquare(near + h), pp = MeanSquare(pre + h), pf = MeanSquare(far + h);
    att->nearSlow = Track(att->nearSlow, 16302, pn, 82);
    att->errorSlow = Track(att->errorSlow, 16302, pp, 82);
    att->farFast = Track(att->farFast, 16072, pf, 312);
    att->nearFast = Track(att->nearFast, 16072, pn, 312);

    // Before convergence, the ERLE in dB from the slow trackers is smoothed 0.9/0.1, counting only
    // while it is positive and the countdown is not 0. The countdown starts at -1 and is armed to
    // 6000 in the hangover branch, so convergence comes above 12 dB or when the countdown runs
    // out.
    if (att->converged == 0 && att->convergeCountdown != 0) {
      const float level = static_cast<float>(
        10.0 * log10((double(att->nearSlow) + 1.0) / (double(att->errorSlow) + 1.0)));
      if (level > 0.0f) {
        if (att->convergeCountdown > 0)
          --att->convergeCountdown;
        att->erleSmoothed = static_cast<float>(0.9 * att->erleSmoothed + 0.1 * level);
        if (att->erleSmoothed > 12.0f || att->convergeCountdown == 0) {
          att->converged = 1;
          att->spareRatio = 15;
          att->farRatio = 12;
        }
      }
    }

    const int64_t nearFast = att->nearFast, farFast = att->farFast;
    const int64_t nearSlow = att->nearSlow, errorSlow = att->errorSlow;
    // The ratios are in tenths: with the default talk ratio of 15, near power must exceed 1.5
    // times far power, above the noise, to start a hangover of 2048 halves.
    const bool aboveNoise = 10 * nearFast > int64_t(att->noiseRatio) * noise;
    if (10 * nearFast > int64_t(att->talkRatio) * farFast && aboveNoise)
      att->hangover = 2048;

    int16_t * samples = post + h;
    if (att->hangover != 0) {
      --att->hangover;
      if (10 * farFast > int64_t(att->farRatio) * nearFast && aboveNoise) {
        if (att->convergeCountdown < 0)
          att->convergeCountdown = 6000;
        // The Q14 near/far ratio plus the remaining hangover, multiplied by converged. Before
        // convergence g is therefore 0 and the half is scaled with gain 1, the smallest nonzero
        // Q14 gain. For example, near 1000 and far 4000 give 4094 plus the hangover.
        const int64_t g = ((16384 * nearFast + 1) / (farFast + 1) + att->hangover) * att->converged;
        last = static_cast<int32_t>(g);
        if (g == 0)
          Scale(samples, 1, 14);
        else if (g < 16384)
          Scale(samples, g, 14);
      }
      // During a hangover, the far-dominance and ERLE branches are skipped.
      continue;
    }
    if (10 * farFast > int64_t(att->farDominance) * nearFast && aboveNoise) {
      const int64_t g = (16384 * nearFast + 1) / (farFast + 1);
      last = static_cast<int32_t>(g);
      if (g < 16384)
        Scale(samples, g, 14);
    } else if (10 * nearSlow > int64_t(att->erleRatio) * errorSlow) {
      // The Q8 ratio of error power to near power; unlike the branches above, it is applied
      // whatever its value.
      const int64_t g = (256 * errorSlow + 1) / (nearSlow + 1);
      last = static_cast<int32_t>(g);
      Scale(samples, g, 8);
    }
  }
  // Returns the gain of the last branch taken in either half, or 0 if no branch ran.
  return last;
}

int32_t EcResidualStage(EcSharedState * shared, const float * far, const float * near, float * out,
                        int32_t enable, int32_t comfortNoise, int32_t historyOffset)
{
  int16_t pre[EcSubBlockSamples];
  // The output as it enters this stage, kept for the attenuators' error tracking.
  ToI16(out, pre);
  Shift(shared->nearHistory, shared->historyLength, near);
  Shift(shared->farHistory, shared->historyLength, far);

  // The noise tracking takes the current sub-blocks, or the ones the mode's
  // offset reaches back to; a newly latched noise estimate makes the
  // residual step latch its reference too.
  const float * nearInput = historyOffset == 0 ? near : shared->nearHistory + historyOffset;
  const float * farInput = historyOffset == 0 ? far : shared->farHistory + historyOffset;
  int32_t update = 0;
  EcResidualBufferInput(nearInput, farInput, &shared->noiseEstimate, &shared->residualActivity, &update,
                        shared->residualCores[1]);
  EcResidualControllerStep(out, update != 0 ? 1 : 0, shared->residualCores[0]);

  // With enable 0 or 2, the start-up countdown does not advance.
  if (enable == 1 || enable >= 3) {
    if (shared->startupSamples > 0) {
      if (comfortNoise == 1)
        RandomUniformF32(out, EcSubBlockSamples, -noiseLevel, noiseLevel, &shared->noiseSeed);
      else
        ZeroF32(out, EcSubBlockSamples);
      // The countdown starts at 2*rate/5 samples (3200 at 8000) and falls by 16 per sub-block,
      // giving 200 sub-blocks of muting.
      shared->startupSamples = static_cast<int16_t>(shared->startupSamples - EcSubBlockSamples);
    } else {
      int16_t post[EcSubBlockSamples], farSlice[EcSubBlockSamples], nearSlice[EcSubBlockSamples];
      ToI16(out, post);
      // The attenuators compare 16 history samples starting at index 48, moved back by the offset.
      const int32_t from = 48 - historyOffset;
      ToI16(shared->farHistory + from, farSlice);
      ToI16(shared->nearHistory + from, nearSlice);
      // A mean square of loud background noise exceeds 16 bits: it saturates
      // instead of wrapping into a small or negative noise term.
      const int32_t noise = ToI16(shared->noiseEstimate);
      for (int32_t i = 0; i < shared->attenuatorCount; ++i)
        EcAttenuatorStep(&shared->attenuators[i], pre, post, farSlice, nearSlice, noise);
      // The attenuated 16-bit samples replace the output, so it leaves this branch as whole
      // numbers.
      for (int32_t i = 0; i < EcSubBlockSamples; ++i)
        out[i] = post[i];
    }
  }

  if (comfortNoise == 1) {
    uint8_t * cursor = shared->scratchCursor;
    // Borrows 96 bytes at the shared scratch cursor (64 for the noise and 32 for alignment) and
    // gives them back after adding.
    float * noise = reinterpret_cast<float *>((reinterpret_cast<uintptr_t>(cursor) + 31) & ~uintptr_t(31));
    shared->scratchCursor = cursor + 96;
    RandomUniformF32(noise, EcSubBlockSamples, -noiseLevel, noiseLevel, &shared->noiseSeed);
    AddInPlaceF32(noise, out, EcSubBlockSamples);
    shared->scratchCursor = cursor;
  }
  return 0;
}
