// The real transform with an integer interface of the subband canceller's
// filter bank: 16-bit blocks to 32-bit CCS spectra and back, through the
// float real transform of the same processor copy.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"
#include "codec-engine/realfft/real_spec.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

enum
{
  FftRealIntTag = 0x434D414F // "OAMC"
};

// In caller memory at a multiple of 32; the float specification's memory
// follows the record.
typedef struct FftRealIntSpec
{
  int32_t tag;        // 0 after a failed initialisation
  int32_t order;
  int32_t hint;       // stored, never read
  int32_t workSize;   // the float transform's buffer plus 4N + 8 bytes
  int32_t allocated;  // 0: caller memory
  FftRealSpec * floatSpec;
} FftRealIntSpec;

// Each copy (Generic .. Avx, no dispatch entry) over the float transform of
// its level:
// FftRealIntGetSize_<copy>(order, flag, hint, specSize, initSize, workSize)
// FftRealIntInit_<copy>(spec, order, flag, hint, specMem, initMem)
// FftRealIntForwardCcs_<copy>(src, dst, spec, scale, buffer): N samples to
//   N + 2 values, each times 2^-scale rounded to nearest even, saturated.
// FftRealIntInverseCcs_<copy>(src, dst, spec, scale, buffer): Re0 .. Re(N/2)
//   of a CCS spectrum back to N samples, times 2^-scale, saturated.
// FftRealForwardPerm_<copy>(src, dst, floatSpec, buffer): the float forward
//   transform in Perm order (Re0, Re(N/2), Re1, Im1, ...); dst holds N + 2.
// Statuses: EngineNullPointer, EngineBadOrder (order outside 0 .. 30),
// EngineBadScalingFlag, EngineBadTag, EngineOutOfMemory, and those of the
// float transform. A buffer may be null (one is allocated for the call).
#define FFT_REAL_INT_COPIES(suffix) \
  int32_t FftRealIntGetSize_##suffix(int32_t order, int32_t flag, int32_t hint, int32_t * specSize, \
                                     int32_t * initSize, int32_t * workSize); \
  int32_t FftRealIntInit_##suffix(FftRealIntSpec ** spec, int32_t order, int32_t flag, int32_t hint, \
                                  uint8_t * specMem, uint8_t * initMem); \
  int32_t FftRealIntForwardCcs_##suffix(const int16_t * src, int32_t * dst, const FftRealIntSpec * spec, \
                                        int32_t scale, uint8_t * buffer); \
  int32_t FftRealIntInverseCcs_##suffix(const int32_t * src, int16_t * dst, const FftRealIntSpec * spec, \
                                        int32_t scale, uint8_t * buffer); \
  int32_t FftRealForwardPerm_##suffix(const float * src, float * dst, const FftRealSpec * spec, \
                                      uint8_t * buffer);
FFT_REAL_INT_COPIES(Generic)
FFT_REAL_INT_COPIES(Sse2)
FFT_REAL_INT_COPIES(Sse3)
FFT_REAL_INT_COPIES(Ssse3)
FFT_REAL_INT_COPIES(Sse41)
FFT_REAL_INT_COPIES(Avx)
#undef FFT_REAL_INT_COPIES

ENGINE_EXTERN_C_END

#ifdef __cplusplus
// The copies of one slot, as the filter bank of that slot calls them.
struct FftRealIntCopy
{
  int32_t (*getSize)(int32_t, int32_t, int32_t, int32_t *, int32_t *, int32_t *);
  int32_t (*init)(FftRealIntSpec **, int32_t, int32_t, int32_t, uint8_t *, uint8_t *);
  int32_t (*forward)(const int16_t *, int32_t *, const FftRealIntSpec *, int32_t, uint8_t *);
  int32_t (*inverse)(const int32_t *, int16_t *, const FftRealIntSpec *, int32_t, uint8_t *);
};

const FftRealIntCopy & FftRealIntCopyOf(int32_t slot);
#endif
