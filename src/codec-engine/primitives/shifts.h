// The codec engine's public shifts of 16-bit vectors.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// ShiftRightI16(src, shift, dst, len): shift 0 copies (CopyI16's status);
//   else EngineNullPointer, EngineBadLength, EngineNegativeShift; dst[i] =
//   src[i] >> shift, arithmetic; shifts above 15 act as 15.
// ShiftRightInPlaceI16(shift, srcDst, len): EngineNullPointer,
//   EngineBadLength, EngineNegativeShift; shift 0 writes nothing; above 15
//   as 15.
// ShiftLeftI16(src, shift, dst, len): shift 0 copies; above 15 answers
//   EngineNullPointer for a null src and else clears dst (ZeroI16's status);
//   else EngineNullPointer, EngineBadLength, EngineNegativeShift; dst[i] =
//   the low 16 bits of src[i] * 2^shift.
// ShiftLeftInPlaceI16(shift, srcDst, len): above 15 clears (ZeroI16's
//   status); else EngineNullPointer, EngineBadLength, EngineNegativeShift;
//   shift 0 writes nothing.
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#include "codec-engine/primitives/shifts.def"
#undef ENGINE_FAMILY

ENGINE_EXTERN_C_END
