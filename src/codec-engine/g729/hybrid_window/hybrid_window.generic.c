/*
 * Generic slot of the backward LPC window. The shared body does the work over the scalar
 * primitives passed to it, and the caller's state holds the 31 running sums between frames.
 */
#include "codec-engine/g729/hybrid_window/hybrid_window.h"

#include "codec-engine/g729/lag_correlation/lag_correlation.h"
#include "codec-engine/primitives/arithmetic.h"
#include "codec-engine/primitives/memory.h"

#include "codec-engine/g729/hybrid_window/hybrid_window_body.inc"

int32_t G729HybridWindowStateSize_Generic(int32_t * size)
{
  if (!size)
    return EngineNullPointer;
  *size = (int32_t)(G729HybridWindowLags * sizeof(float));
  return EngineOk;
}

int32_t G729HybridWindowStateInit_Generic(float * state)
{
  return HybridStateInit(state, &ZeroF32_Generic);
}

int32_t G729BackwardLpcWindow_Generic(const float * x, float * r, float * state)
{
  /* The body receives this slot's multiply, backward lag correlation, in-place scaling and
     in-place add. */
  return HybridBackwardWindow(x, r, state, &MulF32_Generic, &CorrelateBackwardLagsF32_Generic,
                              &MulConstInPlaceF32_Generic, &AddInPlaceF32_Generic);
}
