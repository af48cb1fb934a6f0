// Square roots of integer vectors into 16-bit results. Nothing in the phone
// calls them. The kernels check nothing: non-null vectors, n >= 1.
//
// SqrtI32ToI16ScaleCore_<copy>(src, dst, n, sf), SqrtI64ToI16ScaleCore_
//   <copy>(src, dst, n, sf): sqrt(max(x, 0)) 2^-sf rounded to nearest (ties
//   to even) and saturated at 32767, exact for every sf; non-zero when a
//   source element is negative.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/integer_roots/integer_roots.def"
#undef ENGINE_KERNEL

ENGINE_EXTERN_C_END
