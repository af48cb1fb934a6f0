// Pieces of a complex transform of length 4M built from its four decimated
// sub-transforms, in the four-lane split layout (block b: elements 4b ..
// 4b+3 as four real parts, then four imaginary parts). Forward with
// e^(-2 pi i ...), inverse with e^(+...), unscaled. They check nothing.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// FftCplxForwardQuarterPair / FftCplxInverseQuarterPair(src, dst, a, tw, bt,
//   work): from 4a interleaved values x, the length-a transforms U of
//   x[4m] and V of x[4m + 1] into dst (2a elements, U then V). a = 2^L >= 32;
//   tw and bt are the per-stage twiddle table (slots 2 to 5's layout) and the
//   index table of order L. The passes run in dst when it is another,
//   16-byte-aligned array, else in work (16a bytes, 16-byte aligned).
// FftSplitForwardQuarterPair / FftSplitInverseQuarterPair(srcRe, srcIm, dst,
//   a, tw, bt): the same from split arrays; dst is 16-byte aligned and holds
//   the passes. Advancing the source by two elements gives the sub-transforms
//   of x[4m + 2] and x[4m + 3].
// FftRadix4ForwardFinalCplx / FftRadix4InverseFinalCplx(src, dst, stride,
//   count, tw): the last radix-4 pass of a length-4M transform from the four
//   sub-transforms Y0 .. Y3 of x[4m + q] (quarter q at float 2 q stride of
//   the 16-byte-aligned src) to interleaved dst, butterflies 0 .. count - 1
//   in groups of four (at least one group), tw the radix-4 records of the
//   stage. With dst misaligned, src serves as scratch (quarter 0's real
//   parts end as x0.re - y2.re). dst may be src when both are aligned.
// FftRadix4ForwardFinalSplit / FftRadix4InverseFinalSplit(src, dstRe, dstIm,
//   stride, count, tw): the same into split arrays; src is only read.
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/fft/quarter_pair.def"
#undef ENGINE_KERNEL

ENGINE_EXTERN_C_END
