#include "codec-engine/realfft/recombine.h"

#include "codec-engine/core/level.h"

#include <stdint.h>

// The SIMD copies round every product, sum and difference to single
// precision in the order written, so that all of them give the same bits.
// Their tables hold groups of eight floats for k = 4g+1 .. 4g+4: the first
// coefficients of k = 4g+2, 4g+1, 4g+4, 4g+3, then the second ones.

namespace engine::ENGINE_LEVEL {
namespace {

struct Coefficients
{
  float first;
  float second;
};

Coefficients CoefficientsOf(const float * table, int32_t k)
{
  static const int32_t lane[4] = { 1, 0, 3, 2 };   // of k - 4g - 1
  const int32_t g = (k - 1) / 4;
  const int32_t t = lane[(k - 1) % 4];
  return { table[8 * g + t], table[8 * g + 4 + t] };
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using engine::ENGINE_LEVEL::CoefficientsOf;
using engine::ENGINE_LEVEL::Coefficients;

extern "C" {

void FftRealForwardRecombine_Sse2(float * data, int32_t m, int32_t, const float * table)
{
  if (m == 1)
    return;
  data[m + 1] = -data[m + 1];
  for (int32_t k = 1; k < m / 2; ++k) {
    float * a = data + 2 * k;
    float * b = data + 2 * (m - k);
    const float ar = a[0], ai = a[1], br = b[0], bi = b[1];
    const Coefficients c = CoefficientsOf(table, k);
    const float sum = ai + bi, difference = ar - br;
    const float g = c.first * sum + c.second * difference;
    const float h = c.second * sum - c.first * difference;
    a[0] = br + g;
    a[1] = h - bi;
    b[0] = ar - g;
    b[1] = h - ai;
  }
}

void FftRealInverseRecombine_Sse2(const float * src, float * dst, int32_t m, int32_t,
                                  const float * table)
{
  if (m == 1)
    return;
  const float middleRe = src[m], middleIm = src[m + 1];
  dst[m] = middleRe + middleRe;
  dst[m + 1] = -(middleIm + middleIm);
  for (int32_t k = 1; k < m / 2; ++k) {
    const float * a = src + 2 * k;
    const float * b = src + 2 * (m - k);
    const float ar = a[0], ai = a[1], br = b[0], bi = b[1];
    const Coefficients c = CoefficientsOf(table, k);
    const float difference = ar - br, sum = ai + bi;
    const float p = c.second * difference - c.first * sum;
    const float q = c.first * difference + c.second * sum;
    const float real = ar + br, imaginary = ai - bi;
    dst[2 * k] = real + p;
    dst[2 * k + 1] = imaginary + q;
    dst[2 * (m - k)] = real - p;
    dst[2 * (m - k) + 1] = q - imaginary;
  }
}

}
