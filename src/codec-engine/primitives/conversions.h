// The codec engine's public sample conversions.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// Both answer EngineNullPointer for a null pointer, then EngineBadLength for
// a length below 1, and write nothing unless they answer EngineOk.
//
// ConvertI16ToF32(src, dst, len): dst[i] = src[i], exact.
// ConvertF32ToF64(src, dst, len): dst[i] = src[i], exact (infinities stay,
//   NaNs stay NaNs).
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#include "codec-engine/primitives/conversions.def"
#undef ENGINE_FAMILY

ENGINE_EXTERN_C_END
