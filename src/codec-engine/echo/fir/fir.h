// FIR filter of 16-bit samples with integer taps: the state is laid out in
// caller memory and keeps the history from call to call. A state is filtered
// by the copy that built it (the generic and the SIMD layouts differ).
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"
#include "codec-engine/echo/types.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

enum
{
  FirSingleRateTag = 0x46493039, // "90IF"
  FirMultiRateTag = 0x46493131,  // "11IF"
  FirBlockSamples = 4096         // samples per pass of the block kernel
};

// The head of a state; the areas follow it, each on a 16-byte boundary.
typedef struct FirState
{
  uint32_t tag;
  int32_t * wideTaps;        // the stored taps reversed, 32-bit
  int16_t * delay;           // the last n (multi-rate: T) samples, oldest first
  int32_t tapCount;          // n
  int32_t outputsPerBlock;   // U (multi-rate)
  int32_t stagingCount;      // L
  int32_t inputsPerBlock;    // D (multi-rate)
  int32_t delayOutputs;      // M (multi-rate)
  int32_t shift;             // S: tap scale plus the normalising shift
  int16_t * narrowTaps;      // the stored taps reversed, 16-bit
  int32_t delayOffset;
  int32_t * indexTable;      // multi-rate: 4U window offsets and the advance
  int32_t tapCopyLength;     // c (SIMD layout)
  int32_t tapsPerPhase;      // T (multi-rate)
  int16_t * work;            // one block of output
  int32_t reserved;
  uint8_t unused[16];
} FirState;

// FirGetStateSizeI16(n, size): the bytes a single-rate state of n taps
//   needs in this copy. EngineNullPointer, EcBadTapCount for n below 1.
// FirInitI16(state, taps, n, tapScale, delay, buffer): lays a "90IF" state
//   out at buffer rounded up to 16 bytes; taps mean h[k] 2^tapScale and are
//   halved until the largest fits 32766; delay (optional) gives the history,
//   delay[0] the newest. EngineNullPointer (state, taps, buffer), then
//   EcBadTapCount.
// FirFilterI16(samples, len, state, scale): filters in place, the result
//   times 2^-scale rounded to nearest (ties to even) and saturated;
//   multi-rate states turn len blocks of D inputs into len blocks of U
//   outputs. EngineNullPointer, EngineBadLength, EngineBadTag, and
//   EngineOutOfMemory when the multi-rate input copy cannot be made.
// FirBlockI16Core, FirMultiRateI16Core: the kernels of one pass, for valid
//   arguments. The generic copy limits the net shift to -31 .. 31; the SIMD
//   copies shift by the full amount.
//
// The SIMD modules' sibling kernels, which no entry selects; they scale by
// the net shift S - scale as the SIMD block kernel does and check nothing.
// Taps are read reversed, the oldest sample's tap first, against windows
// oldest first.
// FirOneI16Core(state, sample, output, scale): one sample through a "90IF"
//   state of the SIMD layout. The delay line is circular and kept twice:
//   the sample goes to entries o and o + n, the offset o moves on to o + 1
//   (0 on reaching n), and the output is the window of the n entries from
//   the new offset with the reversed taps of copy 3 from its entry 4;
//   stored through output and returned. A block pass afterwards reads its
//   history from that offset and leaves it 0.
// FirOnePlainI16Core: the same with one plain reversed array of n taps at
//   narrowTaps (the generic layout).
// FirOneComplexI16Core(state, sample, output, scale): complex samples as
//   (real, imaginary) pairs, the circular line of pairs kept twice like the
//   real one (4n values); narrowTaps holds two arrays of 2n taps, the second
//   2n values (4n bytes) after the first: the real output is the pairwise
//   multiply-add of the window with the first, the imaginary output with the
//   second (for h = hr + i hi the arrays are (hr, -hi) and (hi, hr) pairs).
// FirBlockPlainI16Core(state, input, output, nb, scale): the block pass with
//   the plain reversed array at narrowTaps.
// FirBlockComplexI16Core(state, input, output, nb, scale): the block pass
//   over nb complex pairs with the two arrays of FirOneComplexI16Core; the
//   history of n pairs from the offset, the last n pairs kept at the front.
// FirMultiRateComplexI16Core(state, input, output, blocks, scale): the
//   multi-rate pass over complex pairs: the windows and table of the real
//   pass, each interleaved tap a pair (for the sample's real and imaginary
//   part), the imaginary output's taps 4 T U pairs after the real one's.
// The fixed-geometry kernels (SSSE3, SSE4.1 and AVX modules), arguments
//   (state, input, output, len, rounding, shift): output m is the window of
//   the row's taps from its input start, rounded (mode 1 to nearest with
//   ties to even, mode 2 to nearest with ties away from zero, otherwise a
//   plain arithmetic shift; shifts past 31 act as 31) and saturated.
//   FirFixed64I16Core: len outputs, output m from input m with the 64 taps
//     of the first row of the table at narrowTaps (71 vectors: 8 for the
//     first row, 9 for each of seven more, each the taps moved on by one
//     sample); the input holds len + 63 samples.
//   FirFixed16I16Core: the same with 16 taps (a table of 24 vectors); the
//     input holds len + 15 samples.
//   FirFixedTwoFifthsI16Core: len inputs, 2 (len / 5) outputs alternating
//     between the 32-tap rows at narrowTaps and 624 values (1248 bytes)
//     further, their windows starting 3 then 2 samples apart.
//   FirFixedQuarterI16Core: len / 4 outputs from windows 4 samples apart,
//     32 taps as 16-bit values at wideTaps.
//   FirFixedTenthI16Core: len / 10 outputs from windows 10 samples apart,
//     48 taps at narrowTaps.
//   Windows run forward from their start: the caller provides the input
//   past len that the last one reads.
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/echo/fir/fir.def"
#undef ENGINE_KERNEL
#undef ENGINE_FAMILY

ENGINE_EXTERN_C_END
