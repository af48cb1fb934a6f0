// The decoder's enhancer: each 80-sample block of the residual moves
// towards the average of its neighbours one, two and three pitch periods
// before and after it, which removes coding noise that varies from period
// to period in voiced speech. A block may change by at most a small part of
// its energy, and its energy stays. Looking ahead delays the output by 40
// samples in 20 ms frames and by 80 in 30 ms frames.
#pragma once

#include "tel/codec/ilbc/ilbc.h"

namespace ilbc {

int EnhancerDelay(const ILbcModeInfo & info);

// Takes a frame's residual into the history and writes the enhanced
// residual of one frame length, ending EnhancerDelay samples before it.
void Enhance(ILbcDecoderState & state, const float * residual, float * enhanced);

} // namespace ilbc
