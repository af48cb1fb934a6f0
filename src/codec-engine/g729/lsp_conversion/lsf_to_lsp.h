// Line spectral frequencies (radians) to line spectral pairs.
//
// G729LsfToLsp(lsf, lsp, n): lsp[i] = cos(lsf[i]), computed in double
//   precision and rounded to float once. The generic copy calls the C
//   library; the SIMD copies take lsf[i] less the nearest multiple of 2 pi
//   (r, |r| <= pi) and sum the sine's Taylor series of pi/2 - |r| to the
//   21st power, which leaves out less than 1e-17. An infinity or a NaN gives
//   a NaN. EngineNullPointer for a null pointer, then EngineBadLength for
//   n < 1; nothing is written then.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"

#include <stdint.h>

static inline int32_t G729LsfToLspCheck(const float * lsf, const float * lsp, int32_t n)
{
  if (!lsf || !lsp)
    return EngineNullPointer;
  return n < 1 ? EngineBadLength : EngineOk;
}

ENGINE_EXTERN_C_BEGIN
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#include "codec-engine/g729/lsp_conversion/lsf_to_lsp.def"
#undef ENGINE_FAMILY
ENGINE_EXTERN_C_END
