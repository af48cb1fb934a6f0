// The complex transform specification: a record of 84 bytes (32-bit
// pointers) followed by the bit-reversal and twiddle tables of its order, in
// caller memory, and the forward transform that reads it. Each processor copy
// builds its own table layout: a record is read only by the copy that built
// it (CpuSlot is fixed for the life of a process).
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"
#include "codec-engine/realfft/real_spec.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

enum
{
  FftCplxSpecId = 4
};

// The record is the real transform's header (real_spec.h) with id
// FftCplxSpecId (0 when the scaling flag was refused); owned and the
// recombination tables stay 0, the large-order fields are those of
// FftLargeInit.
typedef FftRealSpec FftCplxSpec;

// FftCplxGetSize(order, flag, hint, specSize, initSize, workSize): the bytes
//   of the record, of the set-up memory FftCplxInit reads (orders above 10)
//   and of the forward transform's work buffer (32 of them for aligning it).
//   Orders above 10 (generic), 15 (Sse2), 16 (Sse3) or 17 take the
//   large-order set-up. EngineBadOrder for an order outside 0 .. 30, then
//   EngineNullPointer, then EngineBadScalingFlag (flag not 1, 2, 4 or 8),
//   then EngineBadOrder for 28 .. 30, whose sizes exceed 32 bits.
// FftCplxInit(spec, order, flag, hint, specMem, initMem): builds the record
//   at specMem moved up to 32 and answers its address in *spec.
// FftCplxForward(src, dst, spec, work): X[k] = sum x[j] e^(-2 pi i jk/n) in
//   natural order, times the factor when forward scaling is on; src may be
//   dst. A null work buffer is allocated for the call when one is needed
//   (EngineOutOfMemory when that fails). EngineNullPointer for a null spec,
//   EngineBadTag for a record that is no complex specification, then
//   EngineNullPointer for src or dst. Orders 0 to 5 run as direct sums.
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#include "codec-engine/fft/complex_spec.def"
#undef ENGINE_FAMILY

ENGINE_EXTERN_C_END
