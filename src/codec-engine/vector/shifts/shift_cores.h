// The logic and shift cores, and the argument-checking bodies of the 16-bit
// left shifts. The cores check nothing: their callers pass valid pointers;
// a length below 1 touches nothing. A destination either is its source or
// does not overlap it. Pointers may have any alignment.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// Logic: element op value (the low 8, 16 or 32 bits of the constant) or
// element op the element of the other vector. Shifts: all elements by one
// count, read as unsigned; a count at or above the element width (a
// negative one included) gives 0 (left, logical right) or the sign
// (arithmetic right) in every element.
//
// ShiftLeftI16Body(src, count, dst, n): count 0 copies (CopyI16 of the
//   slot, with its status); a count above 15 answers EngineNullPointer for a
//   null src and else clears dst (ZeroI16 of the slot, with its status);
//   otherwise EngineNullPointer, EngineBadLength, EngineNegativeShift, then
//   dst[i] = the low 16 bits of src[i] * 2^count.
// ShiftLeftInPlaceI16Body(count, srcDst, n): a count above 15 clears
//   (ZeroI16); otherwise EngineNullPointer, EngineBadLength,
//   EngineNegativeShift, count 0 changes nothing, else the shift in place.
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/vector/shifts/shift_cores.def"
#undef ENGINE_KERNEL

ENGINE_EXTERN_C_END
