// The residual stage every mode runs on 16-sample sub-blocks of its output:
// the sample histories, the noise tracking and the residual-echo step on
// the two cores, the muting after initialisation, five attenuators that cut
// the output while the far end dominates, and comfort noise.
#pragma once

#include "codec-engine/echo/canceller/shared_state.h"

#include <stdint.h>

enum
{
  EcSubBlockSamples = 16
};

// Rewrites out (16 floats on the 16-bit scale) in place; always 0. enable 1
// or 3 and above mutes during start-up and runs the attenuators; comfort
// noise 1 adds uniform noise in -3 .. 3. historyOffset moves the samples
// the attenuators compare back by that many.
int32_t EcResidualStage(EcSharedState * shared, const float * far, const float * near, float * out,
                        int32_t enable, int32_t comfortNoise, int32_t historyOffset);

// One attenuator on two halves of 8 samples: tracks the powers of near, pre
// (the output before the stage) and far, and scales post in place.
int32_t EcAttenuatorStep(EcAttenuatorState * att, const int16_t * pre, int16_t * post,
                         const int16_t * far, const int16_t * near, int32_t noise);
