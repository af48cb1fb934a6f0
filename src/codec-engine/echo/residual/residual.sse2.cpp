// The SIMD copies of the residual step and the input buffering, slots 1 to
// 5: the shared body at the SSE2 level.
#include "codec-engine/core/level.h"
#include "codec-engine/echo/block_filter/block_filter.h"
#include "codec-engine/echo/residual/residual.h"
#include "codec-engine/echo/residual_vectors/residual_vectors.h"
#include "codec-engine/echo/sums/sum_by_hint.h"
#include "codec-engine/echo/vectors/f64_vectors.h"
#include "codec-engine/primitives/arithmetic.h"
#include "codec-engine/primitives/memory.h"
#include "codec-engine/primitives/reductions.h"
#include "codec-engine/realfft/real_ccs.h"

#include <math.h>

// The included body names its level-specific routines through this macro, so here they resolve to
// the _Sse2 copies.
#define EC_LEVEL_COPY(name) name##_Sse2

namespace engine::ENGINE_LEVEL {
namespace {

#include "codec-engine/echo/residual/residual_body.inc"
} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

// Each exported routine forwards to the body's static routine compiled in this level's namespace;
// this one keeps the body's null check and EcNullPointer status.
int32_t EcResidualControllerStep_Sse2(float * samples, int32_t request, EcCoreState * core)
{
  return ControllerStep(samples, request, core);
}

int32_t EcResidualBufferInput_Sse2(const float * primaryIn, const float * secondaryIn, double * levelOut,
                                   float * offsetOut, int32_t * decisionOut, EcCoreState * core)
{
  return BufferInput(primaryIn, secondaryIn, levelOut, offsetOut, decisionOut, core);
}

int32_t EcNoiseWindowTest_Sse2(EcCoreState * core, const float * window, int32_t zeroCrossLimit, int32_t n,
                               int32_t activity)
{
  return NoiseWindowTest(core, window, zeroCrossLimit, n, activity);
}

// The body's analysis and gain stages return nothing, so these wrappers report EngineOk without
// checking their pointers.
int32_t EcResidualAnalysis_Sse2(const float * samples, int32_t request, EcCoreState * core)
{
  Analysis(samples, request, core);
  return EngineOk;
}

int32_t EcSpectralGainPerBin_Sse2(const float * samples, EcCoreState * core)
{
  // Zero selects the per-bin gain path.
  SpectralGain(samples, core, 0);
  return EngineOk;
}

int32_t EcSpectralGainBanded_Sse2(const float * samples, EcCoreState * core)
{
  // One selects the banded path, the one the header ties to preset 4.
  SpectralGain(samples, core, 1);
  return EngineOk;
}

// Runs the tracking alone; unlike EcResidualBufferInput it appends nothing to the histories first.
void EcNoiseTrackStep_Sse2(EcCoreState * core, int32_t * decisionOut, double * levelOut)
{
  NoiseTrackStep(core, decisionOut, levelOut);
}

} // extern "C"
