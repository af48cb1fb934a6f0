// Strided copies of double and complex double streams: every factor-th
// element from a phase, continuing across blocks of one stream.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Copies src[p], src[p + factor], ... below srcLen to dst (p = *phase), the
// count into *dstLen, and the phase at which the next block continues into
// *phase (the last index copied plus factor, minus srcLen; p - srcLen when
// nothing was copied). The 2 forms use factor 2.
void SampleDownF64(const double * src, int32_t srcLen, double * dst, int32_t * dstLen, int32_t factor,
                   int32_t * phase);
void SampleDown2F64(const double * src, int32_t srcLen, double * dst, int32_t * dstLen, int32_t * phase);
void SampleDownComplexF64(const double * src, int32_t srcLen, double * dst, int32_t * dstLen,
                          int32_t factor, int32_t * phase);
void SampleDown2ComplexF64(const double * src, int32_t srcLen, double * dst, int32_t * dstLen,
                           int32_t * phase);

#ifdef __cplusplus
}
#endif
