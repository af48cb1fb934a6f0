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
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/echo/fir/fir.def"
#undef ENGINE_KERNEL
#undef ENGINE_FAMILY

ENGINE_EXTERN_C_END
