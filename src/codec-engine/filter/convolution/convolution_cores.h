// The working routines of the convolution primitive. They check nothing: the
// public copy has matched their shape and refused null pointers and counts
// below 1. dst[i] = sum of src1[k] src2[i - k]; src2 may be read before its
// pointer (the history in front of a block) where a shape says so.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// The bytes of the scratch area a shape routine receives.
#define CONVOLVE_SCRATCH_BYTES 2324

// ConvolveF32ShapeLxN(src1, src2, dst[, scratch]): L taps over an N-sample
//   src2 for the coders' fixed shapes: 4x45 (41 outputs, src2[-3 .. 40]),
//   11x50 (40, src2[-10 ..]), 16x56 (40, src2[-15 ..]), 31x70 (40,
//   src2[-30 ..]), 31x110 (80, src2[-30 ..]), and the triangular 40x40 and
//   60x60 (src2[0 .. n-1]). Each sums in its fixed order.
// ConvolveF32Equal(src1, src2, dst, n): the first n outputs of the full
//   convolution of two n-sample vectors, n a multiple of 4 up to 160.
// ConvolveF32Core(src1, len1, src2, dst, dstLen): every output the sum of all
//   len1 terms, reading src2[-(len1 - 1) .. dstLen - 1].
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/filter/convolution/convolution_cores.def"
#undef ENGINE_KERNEL

ENGINE_EXTERN_C_END
