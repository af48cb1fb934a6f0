/*
 * Computes small DFTs by direct summation, each bin a double-precision sum over every input with
 * cos and sin taken per term. Results go to a local double buffer first and are scaled and rounded
 * to float once at the end, so dst may be src. The real forward keeps bins 0 to n/2 interleaved,
 * and the real inverse rebuilds the upper bins by conjugate symmetry.
 */
#include "codec-engine/fft/small_orders.h"

#include <math.h>

namespace {

// Sizes the stack buffers; an n above 64 would overrun them.
constexpr int32_t largestSmall = 64;
constexpr double twoPi = 6.283185307179586476925286766559;

} // namespace

void FftSmallComplex(const float * src, float * dst, int32_t order, int32_t direction, float factor)
{
  const int32_t n = int32_t(1) << order;
  const double sign = direction == 0 ? -1.0 : 1.0;
  double out[2 * largestSmall];
  for (int32_t k = 0; k < n; ++k) {
    double re = 0.0, im = 0.0;
    for (int32_t j = 0; j < n; ++j) {
      // Reducing j*k mod n keeps the angle below one turn, e.g. n = 8, j = 5, k = 3 gives 15 mod 8
      // = 7 eighths of a turn.
      const double angle = sign * twoPi * double((j * k) % n) / n;
      const double c = cos(angle), s = sin(angle);
      re += src[2 * j] * c - src[2 * j + 1] * s;
      im += src[2 * j] * s + src[2 * j + 1] * c;
    }
    out[2 * k] = re;
    out[2 * k + 1] = im;
  }
  for (int32_t i = 0; i < 2 * n; ++i)
    dst[i] = float(out[i] * factor);
}

void FftSmallRealForward(const float * src, float * dst, int32_t order, float factor)
{
  const int32_t n = int32_t(1) << order;
  double out[largestSmall + 2];
  for (int32_t k = 0; k <= n / 2; ++k) {
    double re = 0.0, im = 0.0;
    for (int32_t j = 0; j < n; ++j) {
      const double angle = -twoPi * double((j * k) % n) / n;
      re += src[j] * cos(angle);
      im += src[j] * sin(angle);
    }
    out[2 * k] = re;
    out[2 * k + 1] = im;
  }
  // For real input the imaginary parts of X_0 and X_(n/2) are zero; forcing them drops the sine
  // residue.
  out[1] = 0.0;
  out[n + 1] = 0.0;
  for (int32_t i = 0; i < n + 2; ++i)
    dst[i] = float(out[i] * factor);
  if (n == 1)
    dst[1] = 0.0f;
}

void FftSmallRealInverse(const float * src, float * dst, int32_t order, float factor)
{
  const int32_t n = int32_t(1) << order;
  double out[largestSmall];
  for (int32_t j = 0; j < n; ++j) {
    // The DC term enters unrotated and k runs 1 to n-1, with no division by n, e.g. n = 4 uses
    // bins 1, 2 and then bin 1 conjugated.
    double sum = src[0];
    for (int32_t k = 1; k < n; ++k) {
      // X[n - k] is the conjugate of X[k].
      const int32_t bin = k <= n / 2 ? k : n - k;
      const double re = src[2 * bin], im = k <= n / 2 ? src[2 * bin + 1] : -src[2 * bin + 1];
      const double angle = twoPi * double((j * k) % n) / n;
      sum += re * cos(angle) - im * sin(angle);
    }
    out[j] = sum;
  }
  for (int32_t j = 0; j < n; ++j)
    dst[j] = float(out[j] * factor);
}
