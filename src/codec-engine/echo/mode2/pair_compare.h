// The supervision of the subband canceller's two coefficient sets: the
// adaptive set is saved into the stored set when it has settled or cancels
// clearly better, and restored from it when it keeps moving or does worse.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"
#include "codec-engine/echo/mode2/controller.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// EcMode2FilterPairCompare(ea, eb, wa, wb, level, out, activity, pair,
//   adapting, first, c): ea/eb the error spectra of the adaptive and the
//   stored set (eb valid when pair is set), level the model level (replaced
//   on a restore), activity the change of the last update. *out: -1 saved,
//   +1 restored, 0 neither. EngineNullPointer; EcBadRateOrSize for first
//   outside 0 .. n.
// EcMode2SubbandStep: the same routine under the name of the engine's
//   family list, copy for copy.
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#include "codec-engine/echo/mode2/pair_compare.def"
#undef ENGINE_FAMILY

ENGINE_EXTERN_C_END
