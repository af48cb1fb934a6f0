// The "10II" per-sample step of slots 1 to 5, the feed-forward half of
// slots 1 and 2, and both forms of the feedback half.
#include "codec-engine/filter/iir/iir_cores.h"

#include "codec-engine/filter/iir/iir_order_n.h"

namespace engine::ENGINE_LEVEL {
namespace {

// The products of one group of up to four taps, oldest first, combined as
// (p1 + p2) + (p4 + p3) into the running sum; three taps add p3 first, then
// (p1 + p2). Lanes is float for one output, F32x4 for four.
template <class Lanes, class Product>
Lanes AddTapGroup(Lanes sum, int32_t taps, Product product)
{
  const Lanes p1 = product(0);
  if (taps == 1)
    return sum + p1;
  const Lanes pair = p1 + product(1);
  if (taps == 2)
    return sum + pair;
  if (taps == 3)
    return (sum + product(2)) + pair;
  return sum + (pair + (product(3) + product(2)));
}

// dst[k] = sum of b'j src[k + n - j] for four outputs at once; the taps
// oldest first (b'n against src[k]).
void FeedForwardFour(const float * src, float * dst, const float * tapsBroadcast, int32_t n)
{
  F32x4 sum{};
  for (int32_t j = n; j >= 0; j -= 4) {
    const int32_t taps = j >= 3 ? 4 : j + 1;
    sum = AddTapGroup(sum, taps, [&](int32_t t) {
      return Load<F32x4>(tapsBroadcast + 4 * (j - t)) * LoadUnaligned<F32x4>(src + n - j + t);
    });
  }
  Store(dst, sum);
}

float FeedForwardOne(const float * src, const float * tapsBroadcast, int32_t n)
{
  float sum = 0.0f;
  if (n <= 3)
    return AddTapGroup(sum, n + 1, [&](int32_t t) { return tapsBroadcast[4 * (n - t)] * src[t]; });
  for (int32_t j = n; j >= 0; --j)
    sum = sum + tapsBroadcast[4 * j] * src[n - j];
  return sum;
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

void IirOrderNStep_Sse2(float x, float * y, IirState * state)
{
  const int32_t n = state->order;
  const float * b = state->taps;
  const float * a = state->taps + n;
  float * d = state->delayLine;
  const float out = b[0] * x + d[0];
  for (int32_t i = 0; i < n; ++i)
    d[i] = (b[i + 1] * x - a[i + 1] * out) + d[i + 1];
  *y = out;
}

void IirOrderNFeedForward_Sse2(const float * src, float * dst, int32_t count, const float * tapsBroadcast,
                               int32_t order)
{
  int32_t k = 0;
  for (; count - k >= 4; k += 4)
    FeedForwardFour(src + k, dst + k, tapsBroadcast, order);
  for (; k < count; ++k)
    dst[k] = FeedForwardOne(src + k, tapsBroadcast, order);
}

void IirOrderNFeedBack_Sse2(const float * v, float * y, int32_t count, const float * blockFeedback, int32_t order)
{
  OrderNFeedBack<FeedForwardRows::UnitDiagonal>(v, y, count, blockFeedback, order);
}

void IirOrderNFeedBack_Ssse3(const float * v, float * y, int32_t count, const float * blockFeedback, int32_t order)
{
  OrderNFeedBack<FeedForwardRows::ZeroDiagonal>(v, y, count, blockFeedback, order);
}

} // extern "C"
