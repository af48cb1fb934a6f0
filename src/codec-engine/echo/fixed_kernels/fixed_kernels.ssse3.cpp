// The SSSE3-level kinds of the fixed-point echo kernels, in the Ssse3, Sse41
// and Avx copies; they give the results of the SSE2-level set.
#include "codec-engine/echo/fixed_kernels/fixed_kernels.h"

#include "codec-engine/core/level.h"

namespace engine::ENGINE_LEVEL {
namespace {
#include "codec-engine/echo/fixed_kernels/fixed_kernels_body.inc"
} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

void WindowRevMulAccQ13I16_Ssse3(const int16_t * x, const int16_t * wEnd, int16_t * acc, int32_t n)
{
  WindowMulAcc(x, acc, n, [wEnd](int32_t i) { return int32_t(wEnd[-1 - i]); });
}

void SumSquaresI16_Ssse3(const int16_t * src, int32_t n, uint64_t * out)
{
  *out = SquareSum(src, n);
}

void EnergyComplexI32_Ssse3(const int32_t * src, int32_t n, uint64_t * out)
{
  uint64_t sum = 0;
  for (int32_t i = 0; i < n; ++i)
    sum += ComplexEnergy(src + 2 * i);
  *out = sum;
}

void BinEnergyRowsI32_Ssse3(const int32_t * const * rows, int32_t n, int32_t k, uint64_t * out)
{
  *out = BinEnergy(rows, n, k);
}

} // extern "C"
