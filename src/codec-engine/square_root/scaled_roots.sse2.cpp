// Scaled square roots of 16-bit vectors, slots 1 to 5 (one code). Their
// values are exact integers, so every element is settled by integer
// comparisons around a double root, whatever the processor's estimates.
#include "codec-engine/square_root/square_root.h"

#include "codec-engine/square_root/root_lanes.h"
#include "codec-engine/vector/arithmetic/traverse.h"

namespace engine::ENGINE_LEVEL {
namespace {

// The largest r with r * r <= v.
inline int64_t FloorRoot(int64_t v)
{
  int64_t r = static_cast<int64_t>(ExactRoot(static_cast<double>(v)));
  while (r * r > v)
    --r;
  while ((r + 1) * (r + 1) <= v)
    ++r;
  return r;
}

// sqrt(x) * 2^-sf rounded to nearest, ties to even, at most `maximum`.
inline int32_t ScaledRoot(int32_t x, int32_t sf, int32_t maximum)
{
  if (x <= 0 || sf >= 9)   // sqrt(65535) / 2^9 is below one half
    return 0;
  if (sf <= -16)
    return maximum;
  if (sf <= 0) {
    // sqrt(x * 4^k) has no ties: up when x * 4^k >= r^2 + r + 1.
    const int64_t v = static_cast<int64_t>(x) << (-2 * sf);
    int64_t r = FloorRoot(v);
    if (v - r * r > r)
      ++r;
    return r > maximum ? maximum : static_cast<int32_t>(r);
  }
  // q = floor(sqrt(x) / 2^sf); up when x passes ((2q + 1) 2^(sf-1))^2, and
  // on meeting it exactly only from an odd q.
  const int32_t q = static_cast<int32_t>(FloorRoot(x) >> sf);
  const int64_t half = static_cast<int64_t>(2 * q + 1) << (sf - 1);
  const int64_t tie = half * half;
  return x > tie || (x == tie && (q & 1)) ? q + 1 : q;
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

int32_t SqrtI16ScaleCore_Sse2(const int16_t * src, int16_t * dst, int32_t n, int32_t sf)
{
  int32_t negative = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int16_t x = Get(src, i);
    negative |= x < 0;
    Put(dst, i, static_cast<int16_t>(ScaledRoot(x, sf, INT16_MAX)));
  }
  return negative;
}

void SqrtU16ScaleCore_Sse2(const uint16_t * src, uint16_t * dst, int32_t n, int32_t sf)
{
  for (int32_t i = 0; i < n; ++i)
    Put(dst, i, static_cast<uint16_t>(ScaledRoot(Get(src, i), sf, UINT16_MAX)));
}

}
