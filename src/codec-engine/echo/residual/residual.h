// The residual stage's two routines on EcCoreState records: the residual-
// echo step, which suppresses the echo left after the filter in the spectrum
// of each 16-sample sub-block and applies hold, fade and attenuation gains,
// and the input buffering, which tracks the near-end background noise and
// tells the step when to latch its reference spectrum.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"
#include "codec-engine/echo/core_state/core_state.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// EcResidualControllerStep(samples, request, core): rewrites the 16 samples;
//   request 1 latches the current spectrum as the reference, -1 skips the
//   analysis. EcNullPointer.
// EcResidualBufferInput(primary, secondary, level, offset, decision, core):
//   appends 16 near-end and far-end samples to the histories and runs the
//   noise tracking; *decision is 1 when a new noise estimate was latched,
//   *level the estimate's power, *offset the smoothed mean sample value.
//   EcNullPointer (nothing changed).
// EcNoiseWindowTest_<copy>(core, window, zeroCrossLimit, n, activity): 1
//   when the window looks like steady noise; leaves its spectrum and power
//   spectrum in the record and tracks the offset of flat windows.
// The stages by name, every copy, for valid pointers (no status but 0):
// EcResidualAnalysis_<copy>(samples, request, core), then
// EcSpectralGainPerBin_<copy>(samples, core) (presets other than 4) or
// EcSpectralGainBanded_<copy> (preset 4), and the buffering's tracking step
// EcNoiseTrackStep_<copy>(core, decision, level) after the history updates.
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/echo/residual/residual.def"
#undef ENGINE_KERNEL
#undef ENGINE_FAMILY

ENGINE_EXTERN_C_END
