// Sample-rate change of 32-bit vectors by an integer factor, block by block,
// with a phase carried from one block to the next.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// A 16-byte sample, moved as it is.
typedef struct Sample128
{
  int64_t half[2];
} Sample128;

// Samples are moved bit for bit, never converted (NaNs and subnormals pass
// as they are); inserted zeros are all bits zero.
//
// DownsampleF32(src, srcLen, dst, dstLen, factor, phase): dst[k] =
//   src[*phase + k * factor] for every such position below srcLen; *dstLen =
//   their count and *phase = *phase + count * factor - srcLen, the offset of
//   the next sample to keep in the next block. dst has room for
//   srcLen / factor + 1 samples.
// UpsampleF32(same arguments): *dstLen = srcLen * factor; dst = *phase
//   zeros, src[0], factor - 1 zeros, src[1], ..., src[srcLen - 1],
//   factor - 1 - *phase zeros. The phase stays.
// Both: EngineNullPointer (src, dst, dstLen, phase), EngineBadLength for
//   srcLen < 1, EngineBadFactor for factor < 1, EngineBadPhase for a phase
//   outside [0, factor); factor 1 copies through CopyF32. The caller keeps
//   srcLen + factor and srcLen * factor below 2^31.
//
// The cores check nothing. DownsampleI<w>Core(src, srcLen, dst, dstLen,
// factor, phase) and DownsampleI<w>By2Core (factor 2) compute as
// DownsampleF32; UpsampleI32Core and UpsampleI16Core(src, srcLen, dst,
// dstLen, strideBytes, phase) clear dstLen samples and put src[k] at sample
// phase of the k-th group of strideBytes; UpsampleI64Core(src, srcLen, dst,
// strideBytes, phaseBytes) clears each sample's group as it goes;
// UpsampleI<w>By2Core(src, srcLen, dst, phase) writes (src[k], 0) pairs for
// phase 0 and (0, src[k]) for phase 1.
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/resample/resample.def"
#undef ENGINE_KERNEL
#undef ENGINE_FAMILY

// The checks of both families, in their order.
static inline int32_t CheckResample(const void * src, int32_t srcLen, const void * dst, const int32_t * dstLen,
                                    int32_t factor, const int32_t * phase)
{
  if (!src || !dst || !dstLen || !phase)
    return EngineNullPointer;
  if (srcLen <= 0)
    return EngineBadLength;
  if (factor <= 0)
    return EngineBadFactor;
  return *phase < 0 || *phase >= factor ? EngineBadPhase : EngineOk;
}

ENGINE_EXTERN_C_END
