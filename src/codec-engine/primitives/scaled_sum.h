// The scaling of an exact 64-bit sum to a saturated 32-bit result, shared
// by the generic and the SIMD copies of DotProductScaledI16.
#pragma once

#include <stdint.h>

// sum * 2^-scale, rounded to nearest with ties to even, saturated; scales
// beyond +-31 act as +-31.
static inline int32_t ScaleSumToI32(int64_t sum, int32_t scale)
{
  if (scale < 0) {
    const int32_t s = scale < -31 ? 31 : -scale;
    if (sum > (int64_t)(INT32_MAX >> s))
      return INT32_MAX;
    if (sum < (int64_t)(INT32_MIN >> s))
      return INT32_MIN;
    return (int32_t)(sum * ((int64_t)1 << s));
  }
  int64_t scaled = sum;
  if (scale > 0) {
    const int32_t s = scale > 31 ? 31 : scale;
    scaled = (sum + ((int64_t)1 << (s - 1)) - 1 + ((sum >> s) & 1)) >> s;
  }
  return scaled > INT32_MAX ? INT32_MAX : scaled < INT32_MIN ? INT32_MIN : (int32_t)scaled;
}
