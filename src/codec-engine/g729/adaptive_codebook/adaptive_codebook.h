// The adaptive-codebook vector of a subframe: 40 samples of past excitation
// at the delay T0 + frac / 3, interpolated by the 1/3-resolution filter and
// written over exc[0 .. 39]. For short lags the later outputs are built from
// the earlier ones of the same call.
//
// G729AdaptiveCodebookVector(lag, exc): lag is {T0, frac}. EngineNullPointer
//   for a null lag, then a null exc; EngineBadPitchLag for T0 outside
//   18 .. 145, then frac outside -1 .. 1; else EngineOk. It reads back to
//   exc[-T0 - 10]: the caller holds that much history (the coders keep 154
//   samples and never pass a lag above 143).
// G729AdaptiveCodebookVectorCore(x0, exc, len, phase): the outputs from the
//   start x0 (exc - T0, one further back for frac = +1) and the phase
//   (-frac, 2 for frac = +1); no checks.
// G729AdaptiveCodebookVectorCoreShift(x0, phase, exc, scratch): the SSE4.1
//   and AVX entries' kernel, the core's 40 outputs.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"

#include <stdint.h>

enum
{
  G729SubframeLength = 40,
  G729MinPitchLag = 18,
  G729MaxPitchLag = 145
};

// The checks, then the start and phase of the interpolation.
static inline int32_t G729AdaptiveCodebookStart(const int32_t * lag, float * exc, const float ** x0,
                                                int32_t * phase)
{
  if (!lag || !exc)
    return EngineNullPointer;
  if (lag[0] < G729MinPitchLag || lag[0] > G729MaxPitchLag || lag[1] < -1 || lag[1] > 1)
    return EngineBadPitchLag;
  *phase = lag[1] == 1 ? 2 : -lag[1];
  *x0 = exc - lag[0] - (lag[1] == 1 ? 1 : 0);
  return EngineOk;
}

ENGINE_EXTERN_C_BEGIN
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/g729/adaptive_codebook/adaptive_codebook.def"
#undef ENGINE_KERNEL
#undef ENGINE_FAMILY
ENGINE_EXTERN_C_END
