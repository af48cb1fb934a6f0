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

#ifdef __cplusplus
#include "codec-engine/core/level.h"

namespace engine::ENGINE_LEVEL {

// The checks of a primitive over one source and one destination, then its
// core.
template <class Source, class Destination>
int32_t CheckedCall(const Source * src, Destination * dst, int32_t len,
                    void (*core)(const Source *, Destination *, int32_t))
{
  const int32_t status = CheckVectors(src, dst, len);
  if (status == EngineOk)
    core(src, dst, len);
  return status;
}

} // namespace engine::ENGINE_LEVEL
#endif
