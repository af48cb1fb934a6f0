// Concealment of lost iLBC frames: the last good residual continued at its
// pitch, mixed with noise drawn from it as far as it was not periodic,
// fading out over a long loss; the synthesis filter stays the last one.
#pragma once

#include "tel/codec/ilbc/ilbc.h"

namespace ilbc {

// A lost frame's residual and synthesis filter.
void ConcealFrame(ILbcDecoderState & state, float * residual, float * lpc);

// Takes a decoded frame's residual and last filter as the ground of later
// concealment; after a concealed frame the residual's start fades in from
// the concealment's continuation.
void AcceptFrame(ILbcDecoderState & state, float * residual, const float * lpc);

} // namespace ilbc
