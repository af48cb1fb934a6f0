// The IIR working routines over signed 16-bit samples, slots 1 to 5: the
// float filter states and block halves, each 16-bit result the float output
// times 2^-s, rounded to nearest even and saturated.
#include "codec-engine/filter/iir/iir_cores.h"

#include "codec-engine/filter/iir/iir_order_n.h"

using namespace engine::ENGINE_LEVEL;

extern "C" {

// The sample widens to float exactly and steps the "10II" delay line, which keeps unscaled floats;
// only the result is scaled: s = 1 gives factor 0.5, so y = 5.0 becomes 2.5 and rounds to even, 2.
void IirOrderNStepI16_Sse2(int16_t x, int16_t * dst, IirState * state, int32_t s)
{
  *dst = ToI16(OrderNStepValue(x, state), ScaleFactorOf(s));
}

void IirOrderNStepI16WithF32_Sse2(int16_t x, int16_t * dst, float * dstF, IirState * state, int32_t s)
{
  // One step serves both results, since each call of OrderNStepValue advances the delay line.
  const float y = OrderNStepValue(x, state);
  *dst = ToI16(y, ScaleFactorOf(s));
  *dstF = y;
}

// Each section reads an eight-float tap record from sectionTaps and owns two delays.
void IirBiquadStepI16_Sse2(int16_t x, int16_t * dst, IirState * state, int32_t s)
{
  *dst = ToI16(BiquadStepValue(x, state), ScaleFactorOf(s));
}

void IirBiquadFeedForwardI16_Sse2(const int16_t * src, float * dst, int32_t count, const float * tapsBroadcast)
{
  // dst holds unscaled floats and reads src[k .. k + 2]; single outputs run until dst is 16-byte
  // aligned.
  BiquadFeedForward(src, dst, count, tapsBroadcast);
}

void IirOrderNFeedForwardI16_Sse2(const int16_t * src, float * dst, int32_t count, const float * tapsBroadcast,
                                  int32_t order)
{
  // Reads src[0 .. count + order - 1]; dst takes one float per output.
  OrderNFeedForward(src, dst, count, tapsBroadcast, order);
}

void IirBiquadFeedBackI16_Sse2(const float * v, float * y, int32_t count, const float * blockFeedback,
                               int16_t * dst16, int32_t s)
{
  // UnitDiagonal adds v[k + 3] on the last lane, so blockFeedback must carry unit-diagonal rows;
  // y[k + 2] and dst16[k + 2] share indices.
  BiquadFeedBack<FeedForwardRows::UnitDiagonal>(v, y, count, blockFeedback,
                                                ScaledI16Output{ dst16, ScaleFactorOf(s) });
}

void IirBiquadFeedBackI16_Ssse3(const float * v, float * y, int32_t count, const float * blockFeedback,
                                int16_t * dst16, int32_t s)
{
  // The same outputs through zero-diagonal rows, with v[k .. k + 3] added as one vector.
  BiquadFeedBack<FeedForwardRows::ZeroDiagonal>(v, y, count, blockFeedback,
                                                ScaledI16Output{ dst16, ScaleFactorOf(s) });
}

void IirOrderNFeedBackI16_Sse2(const float * v, float * y, int32_t count, const float * blockFeedback,
                               int32_t order, int16_t * dst16, int32_t s)
{
  // y must already hold order earlier outputs; each result lands at y[order + k] and dst16[order +
  // k].
  OrderNFeedBack<FeedForwardRows::UnitDiagonal>(v, y, count, blockFeedback, order,
                                                ScaledI16Output{ dst16, ScaleFactorOf(s) });
}

void IirOrderNFeedBackI16_Ssse3(const float * v, float * y, int32_t count, const float * blockFeedback,
                                int32_t order, int16_t * dst16, int32_t s)
{
  OrderNFeedBack<FeedForwardRows::ZeroDiagonal>(v, y, count, blockFeedback, order,
                                                ScaledI16Output{ dst16, ScaleFactorOf(s) });
}

} // extern "C"
