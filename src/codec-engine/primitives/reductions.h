// The codec engine's public reductions.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// Every primitive answers EngineNullPointer for a null pointer (every
// pointer it takes, the result's included), then EngineBadLength for a
// length below 1, and writes nothing unless it answers EngineOk.
//
// DotProductF32(src1, src2, len, dst): the float sum of products, in the
//   order of the slot's core (generic: double, rounded once).
// DotProductF32ToF64(src1, src2, len, dst): products and sums in double.
// DotProductScaledI16(src1, src2, len, dst, scale): the exact 64-bit sum S
//   times 2^-scale (scales beyond +-31 act as +-31), rounded to nearest with
//   ties to even and saturated to 32 bits.
// SumF64(src, len, sum): the double sum (the last bits may differ between
//   the generic copy and the others).
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#include "codec-engine/primitives/reductions.def"
#undef ENGINE_FAMILY

ENGINE_EXTERN_C_END
