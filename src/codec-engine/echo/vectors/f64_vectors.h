// Vectors of doubles and of complex doubles (two doubles, real part first).
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// Every routine answers EngineNullPointer for a null vector, then
// EngineBadLength for a length below 1 (or a byte count above 2^31 - 1), and
// writes nothing unless EngineOk. No alignment is needed.
//
// ZeroF64(dst, len): 8 * len zero bytes. ZeroComplexF64: 16 * len.
// CopyF64(src, dst, len): 8 * len bytes; the vectors must not overlap.
// AddInPlaceF64_<copy>(src, srcDst, len): srcDst[i] += src[i], one IEEE
//   double addition each, alike in every copy.
// MulConstInPlaceF64_<copy>(c, srcDst, len): srcDst[i] *= c; c = 1 leaves
//   the vector as it is, c = +-0 writes +0.0 everywhere (NaNs included).
// The cores take arguments their callers checked.
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/echo/vectors/f64_vectors.def"
#undef ENGINE_KERNEL
#undef ENGINE_FAMILY

ENGINE_EXTERN_C_END
