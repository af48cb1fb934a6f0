// Three in-place steps of the G.729 coder.
//
// G729PostfilterAgc(a, b, x, g): for i = 0 .. 39, g = g b + a, x[i] = x[i] g;
//   the last gain stored back in g. EngineNullPointer for a null g or x.
//   The generic copy keeps g in double for the 40 steps; the SIMD copies
//   form four gains per step from the closed form g b^m + a (1 + .. + b^(m-1)).
// G729TiltFilter(mu, x, n, mem): x[i] = x[i] - mu x[i - 1] on the input
//   values, x[-1] = mem; mem becomes the last input. EngineNullPointer for a
//   null x or mem, then EngineBadLength for n < 1.
// G729UpdateFilteredExcitation(h, y, n, e): y[i] = h[i] e + y[i - 1] on the
//   input values, y[0] = e. EngineNullPointer for a null h or y, then
//   EngineBadLength for n < 1.
// The generic copies compute in double and round where they store; the
// SIMD cores in single precision.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"

#include <stdint.h>

enum
{
  G729PostfilterAgcLength = 40
};

static inline int32_t G729PostfilterAgcCheck(const float * x, const float * g)
{
  return g && x ? EngineOk : EngineNullPointer;
}

static inline int32_t G729InPlaceCheck(const void * first, const void * second, int32_t n)
{
  if (!first || !second)
    return EngineNullPointer;
  return n < 1 ? EngineBadLength : EngineOk;
}

ENGINE_EXTERN_C_BEGIN
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/g729/postfilter/postfilter.def"
#undef ENGINE_KERNEL
#undef ENGINE_FAMILY
ENGINE_EXTERN_C_END
