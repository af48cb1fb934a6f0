// The SIMD copies of the FIR filter, slots 1 to 5: the layout with four
// shifted tap copies, shifts by the full amount.
#include "codec-engine/primitives/memory.h"
#include "codec-engine/realfft/signal_memory.h"

#define FIR_SIMD 1
#define FIR(name) name##_Sse2
#define FIR_COPY CopyI16_Sse2
#define FIR_MOVE MoveI16_Sse2
#define FIR_ZERO ZeroI16_Sse2
#define FIR_FIXED(name) name##_Ssse3

extern "C" {
#include "codec-engine/echo/fir/fir_body.inc"
#include "codec-engine/echo/fir/fir_siblings.inc"
}
