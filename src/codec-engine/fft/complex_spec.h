// The complex transform specification: a record of 84 bytes (32-bit
// pointers) followed by the bit-reversal and twiddle tables of its order, in
// caller memory, and the forward transform that reads it. Each processor copy
// builds its own table layout: a record is read only by the copy that built
// it (CpuSlot is fixed for the life of a process).
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

enum
{
  FftCplxSpecId = 4
};

// Valid while id is FftCplxSpecId; 0 when the scaling flag was refused.
typedef struct FftCplxSpec
{
  int32_t id;
  int32_t order;
  int32_t forwardScaled;
  int32_t inverseScaled;
  float scaleFactor;              // 1/n or 1/sqrt(n); 0 unscaled
  int32_t hint;                   // stored, never read
  int32_t workSize;               // bytes of work buffer the transform needs
  int32_t reserved0;
  int32_t reserved1;
  const int32_t * permTable;      // bit reversal (the table area)
  const float * twiddleTable;
  const void * largeTables[10];   // the large-order set-up's tables
} FftCplxSpec;

// FftCplxGetSize(order, flag, hint, specSize, initSize, workSize): the bytes
//   of the record, of the set-up memory FftCplxInit reads (orders above 10)
//   and of the forward transform's work buffer (32 of them for aligning it).
//   EngineBadOrder for an order outside 0 .. 30 or one that needs the
//   large-order set-up (above 10 generic, 15 Sse2, 16 Sse3, 17 above), then
//   EngineNullPointer, then EngineBadScalingFlag (flag not 1, 2, 4 or 8).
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
