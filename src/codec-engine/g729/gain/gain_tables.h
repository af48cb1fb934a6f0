// The conjugate-structure gain codebooks of the G.729 coder: rows of
// (pitch-gain component, code-gain correction component).
#pragma once

#include "codec-engine/core/dispatch.h"

ENGINE_EXTERN_C_BEGIN
extern const float G729GainCodebook1[8 * 2];    // first stage, 3 bits
extern const float G729GainCodebook2[16 * 2];   // second stage, 4 bits
ENGINE_EXTERN_C_END
