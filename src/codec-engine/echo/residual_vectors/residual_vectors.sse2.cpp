// The SIMD copies of the residual step's vector routines, slots 1 to 5: the
// shared loops at the SSE2 level.
#include "codec-engine/echo/vectors/f64_vectors.h"
#include "codec-engine/primitives/memory.h"

#define RV(name) name##_Sse2
#define RV_COPY_F32 CopyF32_Sse2
#define RV_COPY_F64 CopyF64_Sse2
#define RV_ZERO_F64 ZeroF64_Sse2

extern "C" {
#include "codec-engine/echo/residual_vectors/residual_vectors_body.inc"
}
