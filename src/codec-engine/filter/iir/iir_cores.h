// The working routines of the IIR filter primitives. They check nothing:
// the public copies have refused null pointers, lengths below 1, orders
// below 1 and unknown tags. A record is built and filtered by the copies of
// one slot.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/filter/iir/iir_state.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// IirGetStateSizeCore(order, size, tag): the bytes of a "10II" state of the
//   order in this slot; EngineBadFilterOrder when they do not fit 32 bits.
// IirInitCore(state, taps, order, delayLine, buffer, tag): lays the record
//   out at the buffer rounded up to 32 bytes, answers its address through
//   state and the status of IirInitTaps. The tag is written last, after the
//   taps: a record refused with EngineDivisionByZero carries no tag.
// IirInitTaps(taps, state): normalises b0..bn, a0..an by a0 and, in slots 1
//   to 5, builds the broadcast taps and the block feedback matrix;
//   EngineDivisionByZero for a zero a0.
// IirInitDelayLine(state, delayLine): copies `order` delay values, or clears
//   them when delayLine is null.
// IirOrderNBlock(data, len, state): the slot-0 "10II" filter, two samples per
//   step in double precision.
// IirOrderNStep(x, y, state): one sample through the delay line.
// IirOrderNFeedForward(src, dst, count, tapsBroadcast, order):
//   dst[k] = sum of b'j src[k + n - j], j = 0 .. n.
// IirOrderNFeedBack(v, y, count, blockFeedback, order):
//   y[n + k] = v[k] + sum of cj y[n + k - j], j = 1 .. n, four at a time.
// IirBiquadSection(src, dst, count, coefficients, history): one direct-form
//   section from history x[-2], x[-1], y[-2], y[-1]; src may be dst.
// IirBiquadDf1Cascade(src, dst, count, state): a "92II" cascade.
// IirBiquadBlock(data, len, state): a "20II" cascade of slots 3 to 5.
// IirBiquadFeedForward(src, dst, count, tapsBroadcast):
//   dst[k] = (b'2 src[k] + b'1 src[k + 1]) + b'0 src[k + 2].
// IirBiquadFeedBack(v, y, count, blockFeedback):
//   y[k + 2] = v[k] + c1 y[k + 1] + c2 y[k], four at a time.
// IirBiquadStep(x, y, state): one sample through every "20II" section.
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/filter/iir/iir_cores.def"
#undef ENGINE_KERNEL

ENGINE_EXTERN_C_END
