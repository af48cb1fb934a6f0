// Threshold kernels for other element types, directions and in-place use
// than the residual step's; nothing calls them. They check nothing (valid
// pointers, lengths of at least 1); every comparison is strict. 16-bit
// levels and values count by their low 16 bits; a complex 16-bit value is
// one 32-bit element, real part low. m is re^2 + im^2 (exact for 16-bit).
//
// ToLevel(level, src, dst, len, selector): selector non-zero caps at the
//   level, 0 raises to it. LtToLevel: raises to the level.
// Lt/Gt(src, dst, len, level, value): value below / above the level (for
//   complex elements: m below / above level^2).
// LtGt(src, dst, len, levelLt, valueLt, levelGt, valueGt): both sides.
// Magnitude(level, src, dst, len, selector): an element beyond the level
//   (selector non-zero, or exactly 1 for floats: above; else below) is
//   rescaled along its direction to the level; a zero element raised
//   becomes (level, 0). 16-bit parts are cut toward zero when lowered and
//   rounded away from zero when raised; float factors come from the
//   processor's reciprocal square root estimate, refined once.
// Clip(src, dst, len, level): within -level .. level (a NaN float gives the
//   level). LtAbs: magnitudes below the level raised to it, the sign kept (0
//   gives +level for integers). MulComplexByRealOutOfPlace(real, complex,
//   dst, len): both parts times the real factor. The float value thresholds
//   of complex data compare m with level^2 in floats (a NaN m: Lt keeps the
//   element, Gt replaces it).
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/echo/threshold_kernels/threshold_kernels.def"
#undef ENGINE_KERNEL

ENGINE_EXTERN_C_END
