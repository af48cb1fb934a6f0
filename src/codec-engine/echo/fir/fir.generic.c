// The generic copy of the FIR filter: plain integer arithmetic, the net
// shift limited to -31 .. 31.
#include "codec-engine/primitives/memory.h"
#include "codec-engine/realfft/signal_memory.h"

#define FIR_SIMD 0
#define FIR(name) name##_Generic
#define FIR_COPY CopyI16_Generic
#define FIR_MOVE MoveI16_Generic
#define FIR_ZERO ZeroI16_Generic
#include "codec-engine/echo/fir/fir_body.inc"
