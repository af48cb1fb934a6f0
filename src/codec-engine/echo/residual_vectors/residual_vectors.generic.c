// The generic copies of the residual step's vector routines.
#include "codec-engine/echo/vectors/f64_vectors.h"
#include "codec-engine/primitives/memory.h"

#define RV(name) name##_Generic
#define RV_COPY_F32 CopyF32_Generic
#define RV_COPY_F64 CopyF64_Generic
#define RV_ZERO_F64 ZeroF64_Generic
#include "codec-engine/echo/residual_vectors/residual_vectors_body.inc"

int32_t RV(EcReciprocalF64)(const double * src, double * dst, int32_t n, double floor)
{
  RV_CHECK2(src, dst, n)
  if (floor < 0.0)
    return EcBadLevel;
  if (floor > 0.0) {
    const double r = 1.0 / floor;
    for (int32_t i = 0; i < n; ++i) {
      const double x = src[i];
      dst[i] = x > floor || x < -floor ? 1.0 / x : x < 0.0 ? -r : r;
    }
    return EngineOk;
  }
  int32_t status = EngineOk;
  for (int32_t i = 0; i < n; ++i) {
    if (src[i] == 0.0) {
      dst[i] = 1.0 / 0.0;
      status = EcWarningZero;
    } else
      dst[i] = 1.0 / src[i];
  }
  return status;
}

int32_t RV(EcReciprocalInPlaceF64)(double * p, int32_t n, double floor)
{
  return RV(EcReciprocalF64)(p, p, n, floor);
}
