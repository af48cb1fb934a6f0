// Argument rules shared by the generic C copies and the SIMD copies of the
// engine's vector primitives. Static inline: every level keeps its own.
#pragma once

#include "codec-engine/core/status.h"

#include <stdint.h>

// The byte count of len elements of elementSize bytes: EngineBadLength for a
// length below 1 and for one whose byte count exceeds 2^31 - 1, which the
// byte cores could not take.
static inline int32_t EngineByteCount(int32_t len, int32_t elementSize, int32_t * bytes)
{
  if (len < 1 || len > INT32_MAX / elementSize)
    return EngineBadLength;
  *bytes = len * elementSize;
  return EngineOk;
}
