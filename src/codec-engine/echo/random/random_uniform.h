// Uniform random floats from a subtract-with-borrow sequence seeded by the
// caller's word, mixed with a linear congruential sequence that restarts at
// every call: the comfort noise of the canceller's residual stage.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"
#include "codec-engine/echo/types.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// RandomUniformF32(dst, len, low, high, seed): len values between low and
//   high; *seed becomes the last word of the subtract-with-borrow sequence.
//   EcNullPointer for dst, then seed; EcBadLength for len below 1. The
//   generic copy forms low + high and high - low in double precision, the
//   others in single precision: they agree wherever both are exact floats.
// RandomUniformI16(dst, len, low, high, seed): the same sequence between
//   16-bit bounds, each value converted to an integer and its low half
//   stored. The generic copy truncates toward zero, the SIMD copies round to
//   nearest (ties to even), but the SSE4.1 and AVX ones truncate a value made
//   alone (the last of an odd length). Same checks; nothing written on a
//   refusal, the seed included.
// RandomUniformF32Core_<copy>, RandomUniformI16Core_<copy>: the SIMD copies'
//   generators, for valid arguments.
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/echo/random/random_uniform.def"
#undef ENGINE_KERNEL
#undef ENGINE_FAMILY

ENGINE_EXTERN_C_END
