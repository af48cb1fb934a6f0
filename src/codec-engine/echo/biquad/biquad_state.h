// The size of a "20II" cascade of n biquad sections in each copy's layout:
// the header, the normalised taps (A = 20n rounded up to 16), the delay line
// (B = 8n rounded up to 16) and, in the SIMD copies, their lane tables and
// work areas; 32 bytes of alignment slack included.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// IirBiquadGetStateSize(n, size): generic 80 + A + B, slots 1 and 2
//   4216 + 160n + A + B, slots 3 to 5 4240 + 288n + A + B. EngineNullPointer,
//   then EngineBadFilterOrder for n below 1.
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#include "codec-engine/echo/biquad/biquad_state.def"
#undef ENGINE_FAMILY

ENGINE_EXTERN_C_END
