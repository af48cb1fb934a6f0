// The "10II" feed-forward half of slots 3 to 5: passes over the whole output
// range, four taps each, oldest first. The first pass stores its sums, every
// further pass adds to them. The four overlapping input windows of a pass
// are cut from two neighbouring loads by byte-aligning shifts.
#include "codec-engine/filter/iir/iir_cores.h"

#include "codec-engine/filter/iir/iir_order_n.h"

namespace engine::ENGINE_LEVEL {
namespace {

// The sum of the products of up to four taps: p1, p1 + p2, (p1 + p2) + p3 or
// (p1 + p2) + (p3 + p4), p1 the oldest.
template <class Lanes>
Lanes PassSum(int32_t taps, const Lanes * p)
{
  const Lanes first = taps >= 2 ? p[0] + p[1] : p[0];
  if (taps == 3)
    return first + p[2];
  if (taps == 4)
    return first + (p[2] + p[3]);
  return first;
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

void IirOrderNFeedForward_Ssse3(const float * src, float * dst, int32_t count, const float * tapsBroadcast,
                                int32_t order)
{
  const int32_t n = order;
  // Input samples src[0 .. count + n - 1].
  const int32_t last = count + n - 1;
  for (int32_t first = 0; first <= n; first += 4) {
    // Taps n - first down to n - first - taps + 1, against src[k + first + t].
    const int32_t taps = n - first >= 3 ? 4 : n - first + 1;
    F32x4 b[4];
    for (int32_t t = 0; t < taps; ++t)
      b[t] = Load<F32x4>(tapsBroadcast + 4 * (n - first - t));
    int32_t k = 0;
    for (; count - k >= 4; k += 4) {
      const float * x = src + k + first;
      F32x4 w[4];
      if (k + first + 7 <= last) {
        const F32x4 low = LoadUnaligned<F32x4>(x);
        const F32x4 high = LoadUnaligned<F32x4>(x + 4);
        w[0] = low;
        w[1] = __builtin_shufflevector(low, high, 1, 2, 3, 4);
        w[2] = __builtin_shufflevector(low, high, 2, 3, 4, 5);
        w[3] = __builtin_shufflevector(low, high, 3, 4, 5, 6);
      } else {
        for (int32_t t = 0; t < taps; ++t)
          w[t] = LoadUnaligned<F32x4>(x + t);
      }
      F32x4 p[4];
      for (int32_t t = 0; t < taps; ++t)
        p[t] = b[t] * w[t];
      const F32x4 sum = PassSum(taps, p);
      Store(dst + k, first == 0 ? sum : Load<F32x4>(dst + k) + sum);
    }
    for (; k < count; ++k) {
      float p[4];
      for (int32_t t = 0; t < taps; ++t)
        p[t] = b[t][0] * src[k + first + t];
      const float sum = PassSum(taps, p);
      dst[k] = first == 0 ? sum : dst[k] + sum;
    }
  }
}

} // extern "C"
