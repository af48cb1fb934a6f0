// The SIMD copy: four outputs at a time. With h the impulse response of the
// feedback 1 / (1 + a1 z^-1 + a2 z^-2) and B[k] = b0 x[k] + b1 x[k-1] +
// b2 x[k-2], output k of a block is sum over m <= k of h[m] B[k - m], plus
// h[k + 1] y[-1] - a2 h[k] y[-2] from the two outputs before the block: only
// those two wait for the block before.
#include "codec-engine/g729/biquad/biquad.h"

#include "codec-engine/core/lanes.h"
#include "codec-engine/vector/arithmetic/saturate.h"

namespace engine::ENGINE_LEVEL {
namespace {

// Four samples rounded half away from zero and limited to 16 bits, a NaN
// as 0, in the low half of the result.
inline I16x8 Pcm(F32x4 v)
{
  const F32x4 half = F32x4{} + 0.5f, top = F32x4{} + 32767.0f, bottom = F32x4{} - 32768.0f;
  F32x4 r = v >= 0.0f ? v + half : v - half;
  r = r < top ? r : top;
  r = r > bottom ? r : bottom;
  const I32x4 whole = __builtin_convertvector(r, I32x4) & (v == v);
  return NarrowSaturate(whole, whole);
}

// The weights of a block: h[1 .. 4] as P and -a2 h[0 .. 3] as Q, two
// outputs to a vector.
struct BlockWeights
{
  double h1, h2, h3;
  F64x2 p01, p23, q01, q23;

  explicit BlockWeights(const G729Biquad & f)
  {
    const double a1 = f.a[0], a2 = f.a[1];
    h1 = -a1;
    h2 = -a1 * h1 - a2;
    h3 = -a1 * h2 - a2 * h1;
    const double h4 = -a1 * h3 - a2 * h2;
    p01 = F64x2{ h1, h2 };
    p23 = F64x2{ h3, h4 };
    q01 = F64x2{ -a2, -a2 * h1 };
    q23 = F64x2{ -a2 * h2, -a2 * h3 };
  }
};

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

int32_t G729BiquadToPcm_Sse2(G729Biquad * section, const float * x, int16_t * out, int32_t n)
{
  const int32_t status = G729BiquadToPcmCheck(section, x, out, n);
  if (status != EngineOk)
    return status;
  G729Biquad & f = *section;
  const BlockWeights w(f);
  const double b0 = f.b[0], b1 = f.b[1], b2 = f.b[2];
  // The inputs before the block in the last two lanes, the outputs before
  // it (as floats) in both lanes of y1 and y2.
  F32x4 before = { 0.0f, 0.0f, f.x[1], f.x[0] };
  F64x2 y1 = F64x2{} + f.y[0], y2 = F64x2{} + f.y[1];
  int32_t i = 0;
  for (; n - i >= 4; i += 4) {
    const F32x4 in = LoadUnaligned<F32x4>(x + i);
    const F32x4 lag1 = __builtin_shufflevector(before, in, 3, 4, 5, 6);
    const F32x4 lag2 = __builtin_shufflevector(before, in, 2, 3, 4, 5);
    const F64x2 b01 = (b0 * WidenLow(in) + b1 * WidenLow(lag1)) + b2 * WidenLow(lag2);
    const F64x2 b23 = (b0 * WidenHigh(in) + b1 * WidenHigh(lag1)) + b2 * WidenHigh(lag2);
    const F64x2 first = __builtin_shufflevector(b01, b01, 0, 0);
    const F64x2 base01 = b01 + F64x2{ 0.0, w.h1 } * first;
    const F64x2 base23 = ((b23 + w.h1 * __builtin_shufflevector(b01, b23, 1, 2)) + w.h2 * b01) +
                         F64x2{ 0.0, w.h3 } * first;
    const F32x4 y = Narrow(base01 + (w.p01 * y1 + w.q01 * y2), base23 + (w.p23 * y1 + w.q23 * y2));
    const I16x8 pcm = Pcm(y);
    StoreScalar(out + i, ((F64x2)pcm)[0]);
    const F64x2 last = WidenHigh(y);
    y1 = __builtin_shufflevector(last, last, 1, 1);
    y2 = __builtin_shufflevector(last, last, 0, 0);
    before = in;
  }
  f.x[0] = before[3];
  f.x[1] = before[2];
  f.y[0] = static_cast<float>(y1[0]);
  f.y[1] = static_cast<float>(y2[0]);
  for (; i < n; ++i)
    out[i] = G729PcmSample(G729BiquadStep(&f, x[i]));
  return EngineOk;
}

} // extern "C"
