// The working routines of the IIR filter primitives. They check nothing:
// the public copies have refused null pointers, lengths below 1, orders
// below 1 and unknown tags. A record is built and filtered by the copies of
// one slot.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/filter/iir/iir_state.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// Complex samples, real part first.
typedef struct IirCplxF32
{
  float re;
  float im;
} IirCplxF32;

typedef struct IirCplxI16
{
  int16_t re;
  int16_t im;
} IirCplxI16;

// The working state of IirBiquadSectionPair: per section its history x[k-2],
// x[k-1], y[k-2], y[k-1], each value in four lanes, its coefficient block and
// the current positions in its source and destination.
typedef struct IirSectionPairWork
{
  float history[2][4][4];
  const float * block[2];
  const float * src[2];
  float * dst[2];
} IirSectionPairWork;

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
//
// IirBiquadSectionPair(src1, src2, dst1, dst2, count, block1, block2,
//   history1, history2): two independent direct-form sections side by side,
//   each over its own block (src may be dst), four outputs per step after
//   single steps up to an aligned dst1. IirBiquadSectionPairStep(work): one
//   sample of both, advancing the positions.
//
// Over 16-bit samples, each 16-bit result being the float output y times
// 2^-s (-127 <= s <= 126), rounded to nearest even and saturated:
// IirOrderNStepI16(x, dst, state, s), IirOrderNStepI16WithF32(x, dst, dstF,
//   state, s) (dstF: y unscaled), IirBiquadStepI16(x, dst, state, s): the
//   float steps on the sample.
// IirBiquadFeedForwardI16(src, dst, count, tapsBroadcast),
//   IirOrderNFeedForwardI16(src, dst, count, tapsBroadcast, order): the
//   float halves on 16-bit sources; dst 16-byte aligned.
// IirBiquadFeedBackI16(v, y, count, blockFeedback, dst16, s),
//   IirOrderNFeedBackI16(v, y, count, blockFeedback, order, dst16, s): the
//   float halves, each output's 16-bit result also in dst16 at its index.
//
// Complex filters. Nothing in the engine builds their records: a record has
// the IirState header, `taps` holding complex b0 .. bn then a1 .. an (a0 = 1)
// or b0, b1, b2, a1, a2 per section (`sectionCount` sections, `order` 2m),
// complex delays, and from order 4 or five sections on a step table in
// `sectionTaps` (see iir_complex.sse2.cpp for its rows). The broadcast taps
// hold per tap (b.re x4) and (-b.im, b.im, -b.im, b.im); the block feedback
// matrix n + 1 blocks of 16 floats: the look-ahead weights of the outputs 1 ..
// n back, then the impulse weights, each as the rows of outputs 0, 1 and 2, 3.
// IirOrderNStepCplxF32(x, dst, state), IirBiquadStepCplxF32(x, dst, state):
//   one sample through the delays.
// IirOrderNFeedForwardCplxF32(src, dst, count, tapsBroadcast, order),
//   IirOrderNFeedBackCplxF32(v, y, count, blockFeedback, order): the halves
//   of a block, as for real samples.
// IirOrderNStepCplxI16(x, dst, state, s), IirOrderNStepCplxI16WithCplxF32
//   (x, dst, dstF, state, s), IirBiquadStepCplxI16, IirOrderNFeedForward
//   CplxI16, IirOrderNFeedBackCplxI16(v, y, count, blockFeedback, order,
//   dst16, s): the same on complex 16-bit samples, each part of a result
//   scaled, rounded and saturated on its own.
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/filter/iir/iir_cores.def"
#undef ENGINE_KERNEL

ENGINE_EXTERN_C_END
