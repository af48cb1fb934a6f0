// Square roots of integer vectors into 16-bit results, the SIMD copies. The
// root is found exactly in integers (a double estimate put right), so the
// rounding needs no care for the floating-point mode.
#include "codec-engine/integer_roots/integer_roots.h"

#include <math.h>

namespace {

// floor(sqrt(x)) for x up to 2^63.
uint64_t FloorRoot(uint64_t x)
{
  uint64_t r = static_cast<uint64_t>(sqrt(static_cast<double>(x)));
  while (r * r > x)
    --r;
  while ((r + 1) * (r + 1) <= x)
    ++r;
  return r;
}

int16_t Saturated(uint64_t r)
{
  return static_cast<int16_t>(r > 32767 ? 32767 : r);
}

// sqrt(x) 2^-sf rounded to nearest, ties to even, saturated; x <= 2^63.
int16_t ScaledRoot(uint64_t x, int32_t sf)
{
  if (sf >= 0) {
    if (sf >= 33)
      return 0;
    // q = floor(sqrt(x) 2^-sf); up when x lies beyond (q + 1/2)^2 4^sf,
    // and on it (a tie, only for sf >= 1) from an odd q.
    const uint64_t q = FloorRoot(x) >> sf;
    if (sf == 0)
      return Saturated(q + (x > q * q + q ? 1 : 0));
    const uint64_t half = ((q * q + q) << (2 * sf)) + (uint64_t(1) << (2 * sf - 2));
    return Saturated(q + (x > half || (x == half && (q & 1) != 0) ? 1 : 0));
  }
  if (x == 0)
    return 0;
  const int32_t k = -sf;
  if (k >= 16 || x >= (uint64_t(1) << 31))
    return 32767;
  const uint64_t scaled = x << (2 * k), q = FloorRoot(scaled);
  return Saturated(q + (scaled > q * q + q ? 1 : 0));
}

template <class T>
int32_t ScaledRoots(const T * src, int16_t * dst, int32_t n, int32_t sf)
{
  int32_t negative = 0;
  for (int32_t i = 0; i < n; ++i) {
    negative |= src[i] < 0;
    dst[i] = ScaledRoot(src[i] < 0 ? 0 : static_cast<uint64_t>(src[i]), sf);
  }
  return negative;
}

} // namespace

extern "C" {

int32_t SqrtI32ToI16ScaleCore_Sse2(const int32_t * src, int16_t * dst, int32_t n, int32_t sf)
{
  return ScaledRoots(src, dst, n, sf);
}

int32_t SqrtI64ToI16ScaleCore_Sse2(const int64_t * src, int16_t * dst, int32_t n, int32_t sf)
{
  return ScaledRoots(src, dst, n, sf);
}

} // extern "C"
