// Slots 1 to 5: each copy runs the steps over its own slot's primitives.
#include "codec-engine/g729/hybrid_window/hybrid_window.h"

#include "codec-engine/g729/lag_correlation/lag_correlation.h"
#include "codec-engine/primitives/arithmetic.h"
#include "codec-engine/primitives/memory.h"

#include "codec-engine/g729/hybrid_window/hybrid_window_body.inc"

// Defines one slot's StateInit and BackwardLpcWindow. Each primitive is named on its own, so a
// copy can mix kernels of several slots, as the rows below do.
#define G729_HYBRID_WINDOW_COPY(slot, mul, correlate, scale, add)                                          \
  int32_t G729HybridWindowStateInit_##slot(float * state)                                                \
  {                                                                                                      \
    return HybridStateInit(state, &ZeroF32_##slot);                                                      \
  }                                                                                                      \
  int32_t G729BackwardLpcWindow_##slot(const float * x, float * r, float * state)                       \
  {                                                                                                      \
    return HybridBackwardWindow(x, r, state, &MulF32_##mul, &CorrelateBackwardLagsF32_##correlate,       \
                                &MulConstInPlaceF32_##scale, &AddInPlaceF32_##add);                      \
  }

extern "C" {
// Sse3 takes multiply and add from Sse2. Sse41 and Avx take them from Ssse3 and use their own
// correlation and scaling. Each copy clears the state with its own slot's zero.
G729_HYBRID_WINDOW_COPY(Sse2, Sse2, Sse2, Sse2, Sse2)
G729_HYBRID_WINDOW_COPY(Sse3, Sse2, Sse3, Sse3, Sse2)
G729_HYBRID_WINDOW_COPY(Ssse3, Ssse3, Ssse3, Ssse3, Ssse3)
G729_HYBRID_WINDOW_COPY(Sse41, Ssse3, Sse41, Sse41, Ssse3)
G729_HYBRID_WINDOW_COPY(Avx, Ssse3, Avx, Avx, Ssse3)
}
#undef G729_HYBRID_WINDOW_COPY
