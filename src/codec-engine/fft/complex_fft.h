// The complex transform cores: forward X[k] = sum x[t] e^(-2 pi i t k/n),
// inverse with e^(+...), unscaled, on interleaved single-precision values.
// They check nothing and keep nothing; their tables come from the builders
// of the same copy (transform_tables.h) and are only read.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// FftCplxForwardInPlace_Generic / FftCplxInverseInPlace_Generic(data, n,
//   table): n = 4 .. 4096 values in bit-reversed order, transformed in place
//   with the strided twiddle table of n; any 4-byte alignment. Radix-4 stages
//   after a radix-2 stage of 8 for odd orders, in the x87 unit's precision.
void FftCplxForwardInPlace_Generic(float * data, int32_t n, const float * table);
void FftCplxInverseInPlace_Generic(float * data, int32_t n, const float * table);

// FftCplxForwardInPlace / FftCplxInverseInPlace (SIMD copies)(src, n, table,
//   work, flag): n >= 32 values in bit-reversed order with the per-stage
//   table of n; the result stays in src, interleaved when flag is 1, else in
//   the four-lane split layout. work (8n bytes, 16-byte aligned) is used only
//   when src is not 16-byte aligned.
// FftCplxForwardReorder / FftCplxInverseReorder(src, dst, n, table, bt,
//   work): n = 2^L >= 8 values in natural order from src into dst (src itself
//   or a distinct array), loading through the bit-reversal index table bt of
//   order L. work (8n bytes, 16-byte aligned) is used when dst is src or not
//   16-byte aligned. For n = 8 neither table nor work is read.
//
// The same transforms on split arrays (real parts, imaginary parts), which
// nothing in the engine calls; work (8n bytes, 16-byte aligned, apart from
// every array) is always used:
// FftCplxSplitForwardReorder / FftCplxSplitInverseReorder(srcRe, srcIm,
//   dstRe, dstIm, n, twiddles, bitRev, work): n = 2^L >= 8 in natural order;
//   dst may be src. FftCplxSplitForwardInPlace / FftCplxSplitInverseInPlace
//   (re, im, n, twiddles, work): n = 2^L >= 32 in bit-reversed order, the
//   result in natural order in place. Both give the interleaved copies'
//   values bit for bit; debug builds assert the lengths and the disjointness.
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/fft/complex_fft.def"
#undef ENGINE_KERNEL

ENGINE_EXTERN_C_END
