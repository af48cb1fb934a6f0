// The weighted overlap-add filter bank of the subband canceller: frames of
// M samples to spectra of N/2 + 1 bins over a window of L taps (Q13), and
// back. State and work live in caller memory of the sizes GetSize gives.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"
#include "codec-engine/echo/int_fft/int_fft.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

enum
{
  EcFilterBankBadShape = -5,
  EcFilterBankTransformFailed = -2
};

// At the state memory rounded up to 16 bytes.
typedef struct EcMode2FilterBankState
{
  int16_t * history;       // analysis: the last L inputs; synthesis: the output accumulator
  int16_t * window;        // L taps
  FftRealIntSpec * spec;
  int32_t windowLength;    // L, a multiple of N
  int32_t points;          // N
  int32_t frameLength;     // M, 1 .. N
} EcMode2FilterBankState;

// EcMode2FilterBankGetSize(order, L, stateSize, initSize, workSize).
// EcMode2FilterBankInit(state, order, M, L, prototype, initBuffer): a null
//   prototype takes the built-in one of order 5 (M 24, L 128) or order 6
//   (M 44, L 256).
// EcMode2FilterBankAnalysis(src, dst, state, scale, work): M samples in, one
//   spectrum (N + 2 values, CCS, times 2^-scale) out.
// EcMode2FilterBankSynthesis(src, dst, state, scale, work): one spectrum in
//   (divided by N, times 2^-scale), M samples out.
// EcMode2FilterBankAccumulate: the analysis under the name of the engine's
//   family list, copy for copy.
// Statuses: EcFilterBankBadShape, EngineNullPointer,
// EcFilterBankTransformFailed. The generic copy saturates each 32-bit
// window sum once, the SIMD copies each rounded product first.
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#include "codec-engine/echo/filter_bank/filter_bank.def"
#undef ENGINE_FAMILY

ENGINE_EXTERN_C_END
