// The argument checks of the vector primitives: every pointer first
// (EngineNullPointer), then the length (EngineBadLength for a length below
// 1). Static inline, for the generic C and every SIMD level alike.
#pragma once

#include "codec-engine/core/status.h"

#include <stdint.h>

static inline int32_t CheckVector(const void * p, int32_t len)
{
  if (!p)
    return EngineNullPointer;
  return len < 1 ? EngineBadLength : EngineOk;
}

static inline int32_t CheckVectors(const void * a, const void * b, int32_t len)
{
  return a ? CheckVector(b, len) : EngineNullPointer;
}

static inline int32_t CheckThreeVectors(const void * a, const void * b, const void * c, int32_t len)
{
  return a ? CheckVectors(b, c, len) : EngineNullPointer;
}
