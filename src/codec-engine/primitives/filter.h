// The codec engine's public filter primitives: IIR filters over a state in
// caller memory, and partial convolution.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"
#include "codec-engine/filter/iir/iir_state.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// IirGetStateSize(order, size): the bytes a "10II" state of the order needs
//   in the running slot, 32 bytes of alignment slack included. Sizes differ
//   by slot: a state is sized, built and filtered under one slot.
//   EngineNullPointer, then EngineBadFilterOrder for an order below 1 or one
//   whose size does not fit 32 bits.
// IirInit(state, taps, order, delayLine, buffer): builds a "10II" state of
//   the order in the buffer (at its address rounded up to 32 bytes, returned
//   through state) from taps b0 .. bn, a0 .. an, normalised by a0, and the n
//   initial delay values (zeros for a null delayLine). EngineNullPointer for
//   taps, state or buffer, then EngineBadFilterOrder as above, then
//   EngineDivisionByZero for a zero a0, which leaves a record that every
//   filter call refuses.
// IirFilterInPlace(data, len, state): filters len samples in place through a
//   "10II", "20II" or "92II" state, continuing from its delays.
//   EngineNullPointer, EngineBadLength, then EngineBadTag for any other tag.
// ConvolveF32(src1, len1, src2, len2, dst, dstLen, lowLag): outputs lowLag ..
//   lowLag + dstLen - 1 of the full convolution of src1 with a vector y of
//   len2 samples whose element lowLag src2 points at:
//   dst[i] = sum of src1[k] y[lowLag + i - k] over 0 <= k < len1 and
//   0 <= lowLag + i - k < len2 (y[j] is src2[j - lowLag]). EngineNullPointer,
//   then EngineBadLength for a count below 1.
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#include "codec-engine/primitives/filter.def"
#undef ENGINE_FAMILY

ENGINE_EXTERN_C_END
