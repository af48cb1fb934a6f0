// The full search of the 8 kbit/s fixed codebook: four unit pulses, one on
// each of tracks 0, 1, 2 and one on track 3 or 4, by nested loops over the
// first three with a correlation threshold and a fourth loop over the 16
// candidates of tracks 3 and 4, whose runs a per-frame budget bounds.
//
// G729AcelpSearch(dn, rr, code, params, budget, subframeOffset): dn the
//   backward-filtered target (read only), rr the 616-value matrix of
//   G729CorrMatrix (its cross blocks sign-folded in place). Offset 0 resets
//   *budget to 30; the call may run *budget + 75 fourth loops and leaves
//   what it did not use. code gets the four pulses, params[0] the positions
//   word k0 + 8 k1 + 64 k2 + 512 (2 k3 + t3 - 3), params[1] the sign word.
//   EngineNullPointer for a null dn, rr, code, params or budget (nothing
//   read or written).
//
// Kernels: Arrange (signs and |d| in track order), Threshold (0.075 S +
// 0.4 M over tracks 0..2), Signs (sign folding of the 576 cross values),
// InnerLoop (the fourth pulse, track 3 then track 4; *code the winner's
// 2k + t - 3 or -1) and InnerLoopAligned (the same by index, track 3 before
// track 4 at each index; returns the code or -1).
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/g729/full_search/full_search.def"
#undef ENGINE_KERNEL
#undef ENGINE_FAMILY
ENGINE_EXTERN_C_END
