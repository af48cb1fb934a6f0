// Level code shared by the "10II" block halves of slots 1 to 5.
#pragma once

#include "codec-engine/core/lanes.h"

#if defined(__SSE2__)

namespace engine::ENGINE_LEVEL {

inline F32x4 Broadcast(float value)
{
  return F32x4{ value, value, value, value };
}

// The two ways of taking the feed-forward values into four outputs: slots 1
// and 2 multiply v[k] .. v[k + 2] by rows whose diagonal is 1.0 and add
// v[k + 3] on the last lane; slots 3 to 5 multiply by rows with a zero
// diagonal and add the four values as one vector.
enum class FeedForwardRows
{
  UnitDiagonal,
  ZeroDiagonal
};

// y[n + k] = v[k] + sum of cj y[n + k - j]: four outputs per step through
// the block feedback matrix (rows 0 .. n - 1 for the earlier outputs, rows
// n .. n + 2 for the feed-forward values), the rest one at a time.
template <FeedForwardRows form>
void OrderNFeedBack(const float * v, float * y, int32_t count, const float * blockFeedback, int32_t n)
{
  const F32x4 * rows = reinterpret_cast<const F32x4 *>(blockFeedback);
  // The four outputs of the previous group stay in a register: the next
  // group takes its latest earlier outputs from there, not back from memory.
  F32x4 previous{};
  int32_t k = 0;
  for (; count - k >= 4; k += 4) {
    float * out = y + n + k;
    auto earlierOutput = [&](int32_t r) {   // y[k-1-r], broadcast
      if (k == 0 || r >= 4)
        return Broadcast(out[-1 - r]);
      switch (r) {
        case 0: return __builtin_shufflevector(previous, previous, 3, 3, 3, 3);
        case 1: return __builtin_shufflevector(previous, previous, 2, 2, 2, 2);
        case 2: return __builtin_shufflevector(previous, previous, 1, 1, 1, 1);
        default: return __builtin_shufflevector(previous, previous, 0, 0, 0, 0);
      }
    };
    // Earlier outputs oldest first, in fours: (first + second) + (third +
    // fourth) into a running sum; the last one to four close it.
    F32x4 earlier{};
    bool started = false;
    for (int32_t r = n - 1; r >= 0; r -= 4) {
      const int32_t terms = r >= 3 ? 4 : r + 1;
      F32x4 group = rows[r] * earlierOutput(r);
      if (terms >= 2)
        group = group + rows[r - 1] * earlierOutput(r - 1);
      if (terms == 3)
        group = group + rows[r - 2] * earlierOutput(r - 2);
      if (terms == 4)
        group = group + (rows[r - 2] * earlierOutput(r - 2) + rows[r - 3] * earlierOutput(r - 3));
      earlier = started ? earlier + group : group;
      started = true;
    }
    const F32x4 feed = rows[n] * Broadcast(v[k]) + rows[n + 1] * Broadcast(v[k + 1]);
    F32x4 result;
    if constexpr (form == FeedForwardRows::UnitDiagonal)
      result = earlier + (feed + (rows[n + 2] * Broadcast(v[k + 2]) + F32x4{ 0.0f, 0.0f, 0.0f, v[k + 3] }));
    else
      result = earlier + ((feed + rows[n + 2] * Broadcast(v[k + 2])) + LoadUnaligned<F32x4>(v + k));
    StoreUnaligned(out, result);
    previous = result;
  }
  for (; k < count; ++k) {
    float * out = y + n + k;
    float sum = rows[n - 1][0] * out[-n];
    for (int32_t j = n - 1; j >= 1; --j)
      sum = sum + rows[j - 1][0] * out[-j];
    out[0] = sum + v[k];
  }
}

} // namespace engine::ENGINE_LEVEL

#endif
