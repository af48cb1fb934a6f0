#include "codec-engine/realfft/recombine.h"

// Each output is formed in the x87 unit's precision from the single-precision
// inputs and coefficients and rounded once, when stored. Pair k of the table
// holds the coefficients of k.

void FftRealForwardRecombine_Generic(float * data, int32_t m, int32_t direction,
                                     const float * table)
{
  if (m == 1)
    return;
  for (int32_t k = 1; k < m / 2; ++k) {
    float * a = data + 2 * k;
    float * b = data + 2 * (m - k);
    const double ar = a[0], ai = a[1], br = b[0], bi = b[1];
    const double t0 = table[2 * k], t1 = table[2 * k + 1];
    const double g = t0 * (ai + bi) + t1 * (ar - br);
    const double h = t1 * (ai + bi) - t0 * (ar - br);
    a[0] = (float)(br + g);
    a[1] = (float)(h - bi);
    b[0] = (float)(ar - g);
    b[1] = (float)(h - ai);
  }
  data[m + 1] = -data[m + 1];
}

void FftRealInverseRecombine_Generic(const float * src, float * dst, int32_t m, int32_t direction,
                                     const float * table)
{
  if (m == 1)
    return;
  for (int32_t k = 1; k < m / 2; ++k) {
    const float * a = src + 2 * k;
    const float * b = src + 2 * (m - k);
    const double ar = a[0], ai = a[1], br = b[0], bi = b[1];
    const double u0 = table[2 * k], u1 = table[2 * k + 1];
    const double p = u1 * (ar - br) - u0 * (ai + bi);
    const double q = u0 * (ar - br) + u1 * (ai + bi);
    dst[2 * k] = (float)(ar + br + p);
    dst[2 * k + 1] = (float)((ai - bi) + q);
    dst[2 * (m - k)] = (float)(ar + br - p);
    dst[2 * (m - k) + 1] = (float)(q - (ai - bi));
  }
  dst[m] = 2.0f * src[m];
  dst[m + 1] = -2.0f * src[m + 1];
}
