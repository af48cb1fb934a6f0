// The SIMD copies of the block filter, slots 1 to 5: the shared body at the
// SSE2 level, the filter output summed in single precision.
#include "codec-engine/core/level.h"
#include "codec-engine/echo/block_filter/block_filter.h"
#include "codec-engine/primitives/memory.h"

#include <emmintrin.h>
#include <math.h>

// The body's own includes are in place before it opens in this level's
// namespace.

namespace engine::ENGINE_LEVEL {
namespace {
#define EC_FILTER_ZERO_F32 ZeroF32_Sse2
#define EC_FILTER_SIMD 1
#include "codec-engine/echo/block_filter/block_filter_body.inc"
} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

int32_t EcFilterStateInit_Sse2(void * memory, int32_t n, int32_t m, int32_t k, int32_t rate)
{
  return FilterStateInit(memory, n, m, k, rate);
}

int32_t EcFilterStateReset_Sse2(void * memory)
{
  return FilterStateReset(memory);
}

int32_t EcFilterOutput_Sse2(const ComplexF32 * const * x, const ComplexF32 * const * w, ComplexF32 * y,
                            int32_t k, int32_t n)
{
  return FilterOutput(x, w, y, k, n);
}

int32_t EcFilterStepSizesCore_Sse2(const ComplexF32 * const * x, const ComplexF32 * r, double * steps,
                                   float stepConstant, void * record)
{
  return FilterStepSizesCore(x, r, steps, stepConstant, record);
}

int32_t EcFilterStepSizes_Sse2(const float * far, const float * near, const ComplexF32 * const * x,
                               const ComplexF32 * r, double * steps, void * record)
{
  return FilterStepSizes(far, near, x, r, steps, record, EcFilterStepSizesCore_Sse2);
}

// Two values a step; the clamp sends a NaN to the largest float.
int32_t ConvertF64ToF32_Sse2(const double * src, float * dst, int32_t count)
{
  if (!src || !dst)
    return EcNullPointer;
  if (count < 1)
    return EcBadLength;
  const __m128d highest = _mm_set1_pd(3.4028234663852886e38), lowest = -highest;
  for (int32_t i = 0; i < count; ++i) {
    const __m128d v = _mm_max_sd(_mm_min_sd(_mm_load_sd(src + i), highest), lowest);
    _mm_store_ss(dst + i, _mm_cvtsd_ss(_mm_setzero_ps(), v));
  }
  return EngineOk;
}

int32_t EcFilterAdapt_Sse2(const double * steps, const ComplexF32 * const * x, const ComplexF32 * e,
                           ComplexF32 * const * w, int32_t k, int32_t n)
{
  return FilterAdapt(steps, x, e, w, k, n, ConvertF64ToF32_Sse2);
}

int32_t EcFilterPairCompare_Sse2(const ComplexF32 * ebg, const ComplexF32 * efg, ComplexF32 * const * wbg,
                                 ComplexF32 * const * wfg, float * indicator, void * record)
{
  return FilterPairCompare(ebg, efg, wbg, wfg, indicator, record);
}

} // extern "C"
