// The canceller's float sums of slots 1 to 5.
#include "codec-engine/echo/sums/sum_by_hint.h"

#include "codec-engine/vector/reductions/sums.h"

extern "C" {

double SumF32Accum8_Sse2(const float * values, int32_t count)
{
  double sums[8] = {};
  const int32_t groups = count / 8;
  for (int32_t k = 0; k < groups; ++k)
    for (int32_t j = 0; j < 8; ++j)
      sums[(j - k) & 7] += values[8 * k + j];
  for (int32_t i = 8 * groups; i < count; ++i)
    sums[(-groups) & 7] += values[i];
  double u[8];
  for (int32_t i = 0; i < 8; ++i)
    u[i] = sums[(i - groups) & 7];
  return ((u[7] + u[3]) + (u[5] + u[1])) + ((u[6] + u[2]) + (u[4] + u[0]));
}

double SumF32ByHint_Sse2(const float * values, int32_t count, int32_t hint)
{
  return hint == 1 ? SumF32ByHintCore_Sse2(values, count) : SumF32Accum8_Sse2(values, count);
}

// Groups of four complex values feed eight fixed partial sums, float k of a
// group to sum k; the remaining values go straight to the totals.
void SumCplxF32Accum8_Sse2(const float * values, int32_t count, double * out)
{
  double sums[8] = {};
  const int32_t groups = count / 4;
  for (int32_t k = 0; k < groups; ++k)
    for (int32_t j = 0; j < 8; ++j)
      sums[j] += values[8 * k + j];
  double re = (sums[2] + sums[6]) + (sums[0] + sums[4]);
  double im = (sums[3] + sums[7]) + (sums[1] + sums[5]);
  for (int32_t i = 4 * groups; i < count; ++i) {
    re += values[2 * i];
    im += values[2 * i + 1];
  }
  out[0] = re;
  out[1] = im;
}

} // extern "C"
