// The per-block controller of the subband canceller: per-bin step sizes from
// the regularised long-term far-end power, and a per-bin double-talk
// detector with hold times that shrinks the steps of detected bins.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"
#include "codec-engine/echo/mode2/controller.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// EcMode2SubbandControl(x, d, e, steps, dt, lowdt, first, c): from the
//   newest far-end spectrum x[0], the near-end d and the error e, the step
//   pairs (mantissa, exponent) of bins first .. n-1; *dt (read, then
//   replaced) is set when a quarter of the bins hear double talk, *lowdt
//   when five of the bins below 10 do. EngineNullPointer, EcBadRateOrSize
//   for first outside 0 .. n, EcBadCount for more than 124 bins.
// PowerSpectrumScaledI32_<copy>(src, dst, n, shift): (re^2 + im^2) * 2^-shift
//   limited to 2^31 - 1 (shift above 63 clears, below -30 gives the limit for
//   any non-zero value). EngineNullPointer, EngineBadLength.
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/echo/mode2/control.def"
#undef ENGINE_KERNEL
#undef ENGINE_FAMILY

ENGINE_EXTERN_C_END
