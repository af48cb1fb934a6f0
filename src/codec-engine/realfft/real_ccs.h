// Real transforms of n = 2^order samples whose spectrum is in CCS layout:
// bins 0 .. n/2 as n + 2 floats re0, im0, re1, im1, ..., im0 and im(n/2)
// zero; or in Pack layout: n floats re0, re1, im1, ..., re(n/2 - 1),
// im(n/2 - 1), re(n/2) (for n = 2: re0, re1; n = 1: re0). They read a
// specification built by FftRealInit of the same copy.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"
#include "codec-engine/realfft/real_spec.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// FftRealForwardCcs(src, dst, spec, work): X[k] = sum x[j] e^(-2 pi i jk/n),
//   k = 0 .. n/2, times the factor when forward scaling is on; src may be
//   dst when dst holds n + 2 floats.
// FftRealInverseCcs(src, dst, spec, work): x[j] = sum X[k] e^(+2 pi i jk/n)
//   with X[n - k] the conjugate of X[k], times the factor when inverse
//   scaling is on; src is only read and may be dst.
// FftRealForwardPack / FftRealInversePack(src, dst, spec, work): the same
//   with the spectrum in Pack layout, n floats; src and dst are one array or
//   do not overlap.
// All: EngineNullPointer for a null spec, EngineBadTag for a block that is
// no real specification, EngineNullPointer for src or dst; a null work
// buffer is allocated for the call when one is needed (EngineOutOfMemory
// when that fails). Orders below 7, whose half-length transform has no
// tables, run as direct sums.
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#include "codec-engine/realfft/real_ccs.def"
#undef ENGINE_FAMILY

ENGINE_EXTERN_C_END
