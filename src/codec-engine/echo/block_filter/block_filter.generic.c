// The generic copies of the block filter: the shared body on the x87 unit,
// sums in double precision or wider.
#include "codec-engine/primitives/memory.h"

// These macros must be defined before the include so that the body takes this zeroing routine and
// its non-SIMD path.
#define EC_FILTER_ZERO_F32 ZeroF32_Generic
#define EC_FILTER_SIMD 0
#include "codec-engine/echo/block_filter/block_filter_body.inc"

#include <float.h>

int32_t EcFilterStateGetSize_Generic(int32_t n, int32_t m, int32_t k, int32_t rate, int32_t * size)
{
  // The counts are checked before the pointer, so a bad count is reported ahead of a null size.
  const int32_t status = CheckCounts(n, m, k, rate);
  if (status != EngineOk)
    return status;
  if (!size)
    return EcNullPointer;
  *size = 16 * n + 96;
  return EngineOk;
}

int32_t EcFilterStateInit_Generic(void * memory, int32_t n, int32_t m, int32_t k, int32_t rate)
{
  return FilterStateInit(memory, n, m, k, rate);
}

int32_t EcFilterStateReset_Generic(void * memory)
{
  return FilterStateReset(memory);
}

int32_t EcFilterOutput_Generic(const ComplexF32 * const * x, const ComplexF32 * const * w, ComplexF32 * y,
                               int32_t k, int32_t n)
{
  return FilterOutput(x, w, y, k, n);
}

int32_t EcFilterStepSizesCore_Generic(const ComplexF32 * const * x, const ComplexF32 * r, double * steps,
                                      float stepConstant, void * record)
{
  return FilterStepSizesCore(x, r, steps, stepConstant, record);
}

int32_t EcFilterStepSizes_Generic(const float * far, const float * near, const ComplexF32 * const * x,
                                  const ComplexF32 * r, double * steps, void * record)
{
  // The shared wrapper gets this copy's core as a pointer, so the copies differ only in what that
  // core computes.
  return FilterStepSizes(far, near, x, r, steps, record, EcFilterStepSizesCore_Generic);
}

// A NaN passes unchanged.
int32_t ConvertF64ToF32_Generic(const double * src, float * dst, int32_t count)
{
  if (!src || !dst)
    return EcNullPointer;
  // A count of zero or below is refused after the pointers.
  if (count < 1)
    return EcBadLength;
  for (int32_t i = 0; i < count; ++i) {
    const double v = src[i];
    // Comparisons with a NaN are false, so a NaN reaches the cast untouched. Infinities and values
    // past the float range clamp, so 1e39 becomes FLT_MAX.
    dst[i] = v <= -FLT_MAX ? -FLT_MAX : v >= FLT_MAX ? FLT_MAX : (float)v;
  }
  return EngineOk;
}

int32_t EcFilterAdapt_Generic(const double * steps, const ComplexF32 * const * x, const ComplexF32 * e,
                              ComplexF32 * const * w, int32_t k, int32_t n)
{
  // Adaptation converts its double sums through this copy's conversion, which decides how NaN and
  // overflow land in the coefficients.
  return FilterAdapt(steps, x, e, w, k, n, ConvertF64ToF32_Generic);
}

int32_t EcFilterPairCompare_Generic(const ComplexF32 * ebg, const ComplexF32 * efg, ComplexF32 * const * wbg,
                                    ComplexF32 * const * wfg, float * indicator, void * record)
{
  return FilterPairCompare(ebg, efg, wbg, wfg, indicator, record);
}
