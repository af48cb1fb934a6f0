// The building blocks of the large-order complex transforms, which work on
// one column tile of a large array at a time. Data between the row
// transforms and the last scatter is in the four-lane split layout: per four
// positions a 32-byte block of four real parts, then four imaginary parts.
// Nothing is checked except by CopyU8.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// CopyU8(src, dst, len): len bytes through the slot's byte-copy core;
//   EngineNullPointer for a null pointer (first), EngineBadLength for len <= 0.
// FftRadix2ForwardPass / FftRadix2InversePass(src, dst, half, groups, twiddle):
//   per group of 2 half positions, y[k] = x[k] + x[half + k] w[k] and
//   y[half + k] = x[k] - x[half + k] w[k] (inverse: conj w[k]); the twiddles
//   are split records of four, read again for every group. src may be dst.
// FftRadix4ForwardPass / FftRadix4InversePass(src, dst, quarter, groups,
//   twiddle): two decimation-in-time stages fused, per group of 4 quarter
//   positions; per four positions a 96-byte record of W^k, W^2k, W^3k.
// FftTileGather(rowStart, buffer, stride, rows, columns): rows of `columns`
//   complex values, `stride` values apart, into the contiguous 16-byte
//   aligned buffer, bytes unchanged. FftTileScatter is the reverse; flag 1
//   turns split blocks into interleaved values on the way.
// FftTileGatherSplit / FftTileScatterSplit(re, im, buffer, stride, rows,
//   columns): between two float planes (rows `stride` floats apart) and split
//   blocks of eight values (re 0-3, im 0-3, re 4-7, im 4-7).
// half and quarter are multiples of 4, columns of 8; groups and rows >= 1.
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/fft/large_passes.def"
#undef ENGINE_KERNEL

ENGINE_EXTERN_C_END
