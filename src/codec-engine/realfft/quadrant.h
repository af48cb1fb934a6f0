// Twiddles read from a quarter-wave sine table by quadrant, so that one
// angle has the same bits in every table built from it. Generic-level C.
#pragma once

#include <stdint.h>

// How a copy stores a negated zero: the generic tables keep -0, the SIMD
// tables +0.
typedef enum
{
  NegatedZeroKept,
  NegatedZeroPositive
} ZeroSign;

static inline float Negated(float x, ZeroSign zero)
{
  return zero == NegatedZeroPositive ? 0.0f - x : -x;
}

// W_h^p = (cos 2 pi p/h, -sin 2 pi p/h), 0 <= p < h, from the sine table S of
// order z by quadrant: every component is an entry or its negation.
static inline void QuadrantTwiddle(const float * S, int32_t z, int32_t h, int32_t p, ZeroSign zero,
                                   float * re, float * im)
{
  const int32_t e = (int32_t)(((int64_t)1 << z) / h);
  const int32_t q = h / 4;
  float c, s;
  if (p <= q) {
    c = S[(q - p) * e];
    s = S[p * e];
  } else if (p <= 2 * q) {
    c = Negated(S[(p - q) * e], zero);
    s = S[(2 * q - p) * e];
  } else if (p <= 3 * q) {
    c = Negated(S[(3 * q - p) * e], zero);
    s = Negated(S[(p - 2 * q) * e], zero);
  } else {
    c = S[(p - 3 * q) * e];
    s = Negated(S[(h - p) * e], zero);
  }
  *re = c;
  *im = Negated(s, zero);
}

