// The real-transform specification: one block holding a header of 21 fields
// and, behind it, every table the transforms of its order read, so that a
// transform computes no sine and allocates nothing. Each processor copy
// builds its own tables and thresholds; a specification is read only by the
// copy that built it, and since CpuSlot is fixed for the life of a process,
// every specification of a process comes from one copy.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// The scaling flags.
enum
{
  FftScaleForward = 1,   // forward results times 1/N
  FftScaleInverse = 2,   // inverse results times 1/N
  FftScaleSqrt = 4,      // both times 1/sqrt(N)
  FftScaleNone = 8
};

// Valid while id is FftRealSpecId. The fields keep this order (the echo
// canceller embeds the record, and the large-order drivers read it); with
// 32-bit pointers the header is 84 bytes and the first table starts right
// behind it, every later one on a multiple of 32.
enum
{
  FftRealSpecId = 6
};

typedef struct FftRealSpec
{
  int32_t id;
  int32_t order;                        // log2 N
  int32_t forwardScaled;
  int32_t inverseScaled;
  float scaleFactor;                    // 1/N or 1/sqrt(N); 0 for FftScaleNone
  int32_t hint;                         // stored, never read
  int32_t workSize;                     // bytes of work buffer the transforms need
  int32_t owned;                        // 1: allocated by FftRealInitAlloc
  int32_t reserved0;
  const int32_t * permTable;            // bit reversal of the half length
  const float * twiddleTable;           // the half-length complex passes
  const void * blockTable;              // large orders
  const void * reserved1;
  const float * forwardRecombineTable;
  const float * inverseRecombineTable;
  const void * levelTables[6];          // large orders, per level
} FftRealSpec;

// FftRealGetSize(order, flag, hint, specSize, initSize, workBufSize): the
//   bytes of the specification block, of the init buffer FftRealInit reads
//   (orders above 10) and of the transforms' work buffer. Half orders above
//   10 (generic), 15 (Sse2), 16 (Sse3) or 17 take the large-order set-up
//   (large_setup.h).
// FftRealInit(spec, order, flag, hint, specMem, initMem): builds the
//   specification at specMem moved up to a multiple of 32 and answers its
//   address in *spec. id becomes 6 only once every table is built.
// FftRealInitAlloc_<copy>(spec, order, flag, hint): the same in a block of
//   its own (SignalMalloc_Generic), released by FftRealFree; called per
//   level, never through an entry.
// Statuses: EngineNullPointer, EngineOutOfMemory, EngineBadOrder (order
// outside 0 .. 27), EngineBadScalingFlag (flag not 1, 2, 4 or 8).
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#include "codec-engine/realfft/real_spec.def"
#undef ENGINE_FAMILY

#define FFT_REAL_INIT_ALLOC(suffix) \
  int32_t FftRealInitAlloc_##suffix(FftRealSpec ** spec, int32_t order, int32_t flag, \
                                    int32_t hint);
FFT_REAL_INIT_ALLOC(Generic)
FFT_REAL_INIT_ALLOC(Sse2)
FFT_REAL_INIT_ALLOC(Sse3)
FFT_REAL_INIT_ALLOC(Ssse3)
FFT_REAL_INIT_ALLOC(Sse41)
FFT_REAL_INIT_ALLOC(Avx)
#undef FFT_REAL_INIT_ALLOC

// The work buffer the transforms of spec need: workSize + 32 (room to move
// the buffer up to a multiple of 32), or 0 for none. EngineNullPointer,
// EngineBadTag for a block that is no specification.
int32_t FftRealGetBufSize(const FftRealSpec * spec, int32_t * size);

// Invalidates spec and releases it when FftRealInitAlloc allocated it.
// EngineNullPointer, EngineBadTag.
int32_t FftRealFree(FftRealSpec * spec);

ENGINE_EXTERN_C_END
