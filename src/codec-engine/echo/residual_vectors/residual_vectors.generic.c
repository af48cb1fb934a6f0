// The generic copies of the residual step's vector routines.
#include "codec-engine/echo/vectors/f64_vectors.h"
#include "codec-engine/primitives/memory.h"

#define RV(name) name##_Generic
#define RV_COPY_F32 CopyF32_Generic
#define RV_COPY_F64 CopyF64_Generic
#define RV_ZERO_F64 ZeroF64_Generic
#include "codec-engine/echo/residual_vectors/residual_vectors_body.inc"
