// The "10II" per-sample step of slots 1 to 5, the feed-forward half of
// slots 1 and 2, and both forms of the feedback half.
#include "codec-engine/filter/iir/iir_cores.h"

#include "codec-engine/filter/iir/iir_order_n.h"

using namespace engine::ENGINE_LEVEL;

extern "C" {

void IirOrderNStep_Sse2(float x, float * y, IirState * state)
{
  *y = OrderNStepValue(x, state);
}

void IirOrderNFeedForward_Sse2(const float * src, float * dst, int32_t count, const float * tapsBroadcast,
                               int32_t order)
{
  OrderNFeedForward(src, dst, count, tapsBroadcast, order);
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
