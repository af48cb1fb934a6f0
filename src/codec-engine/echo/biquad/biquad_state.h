// The size of a "20II" cascade of n biquad sections in each copy's layout:
// the header, the normalised taps (A = 20n rounded up to 16), the delay line
// (B = 8n rounded up to 16) and, in the SIMD copies, their lane tables and
// work areas; 32 bytes of alignment slack included.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"
#include "codec-engine/echo/types.h"
#include "codec-engine/filter/iir/iir_state.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// IirBiquadGetStateSize(n, size): generic 80 + A + B, slots 1 and 2
//   4216 + 160n + A + B, slots 3 to 5 4240 + 288n + A + B. EngineNullPointer,
//   then EngineBadFilterOrder for n below 1.
// IirBiquadInit(state, taps, n, delay, mem): lays the state out at mem moved
//   up to 32 (the taps b0 b1 b2 a0 a1 a2 per section, the 2n delays or
//   zeros) and answers its address in *state. EngineNullPointer,
//   EngineBadFilterOrder, then IirBiquadSetTaps's status.
// IirBiquadSetTaps_<copy>(taps, state): the taps over a0 per section; the
//   SIMD copies also write the broadcast taps, the section records, the
//   four-step feedback tables and (slots 3 to 5) the block matrices.
//   EcBadBiquad for a section with a0 or b0 zero, the sections before it
//   kept.
// IirBiquadStateSizeCore_<copy>(n, size), IirBiquadInitBody_<copy>(state,
//   taps, n, delay, mem): the entries' work after their checks.
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/echo/biquad/biquad_state.def"
#undef ENGINE_KERNEL
#undef ENGINE_FAMILY

ENGINE_EXTERN_C_END
