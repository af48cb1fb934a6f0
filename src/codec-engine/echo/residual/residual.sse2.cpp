// The SIMD copies of the residual step and the input buffering, slots 1 to
// 5: the shared body at the SSE2 level, window sums in eight partial sums.
#include "codec-engine/core/level.h"
#include "codec-engine/echo/block_filter/block_filter.h"
#include "codec-engine/echo/residual/residual.h"
#include "codec-engine/echo/residual_vectors/residual_vectors.h"
#include "codec-engine/echo/vectors/f64_vectors.h"
#include "codec-engine/primitives/arithmetic.h"
#include "codec-engine/primitives/memory.h"
#include "codec-engine/primitives/reductions.h"
#include "codec-engine/realfft/real_ccs.h"

#include <math.h>

#define EC_RESIDUAL_SUM(x, n) static_cast<float>(SumF32Accum8(x, n))
#define EC_LEVEL_COPY(name) name##_Sse2

namespace engine::ENGINE_LEVEL {
namespace {

// Eight partial sums: element j of the k-th whole group of eight goes to sum
// (j - k) mod 8, the rest to sum (-K) mod 8 after K groups; the sums are
// combined pairwise in a fixed order.
double SumF32Accum8(const float * x, int32_t n)
{
  double sums[8] = {};
  const int32_t groups = n / 8;
  for (int32_t k = 0; k < groups; ++k)
    for (int32_t j = 0; j < 8; ++j)
      sums[(j - k) & 7] += x[8 * k + j];
  for (int32_t i = 8 * groups; i < n; ++i)
    sums[(-groups) & 7] += x[i];
  double u[8];
  for (int32_t i = 0; i < 8; ++i)
    u[i] = sums[(i - groups) & 7];
  return ((u[7] + u[3]) + (u[5] + u[1])) + ((u[6] + u[2]) + (u[4] + u[0]));
}

#include "codec-engine/echo/residual/residual_body.inc"
} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

int32_t EcResidualControllerStep_Sse2(float * samples, int32_t request, EcCoreState * core)
{
  return ControllerStep(samples, request, core);
}

int32_t EcResidualBufferInput_Sse2(const float * primaryIn, const float * secondaryIn, double * levelOut,
                                   float * offsetOut, int32_t * decisionOut, EcCoreState * core)
{
  return BufferInput(primaryIn, secondaryIn, levelOut, offsetOut, decisionOut, core);
}

} // extern "C"
