// The SIMD cosines, two doubles to a vector.
#include "codec-engine/g729/lsp_conversion/lsf_to_lsp.h"

#include "codec-engine/core/lanes.h"

namespace engine::ENGINE_LEVEL {
namespace {

// 2 pi and pi / 2 as doubles, and what each leaves out.
const double TwoPi = 6.283185307179586, TwoPiRest = 2.4492935982947064e-16;
const double HalfPi = 1.5707963267948966, HalfPiRest = 6.123233995736766e-17;
// Adding 1.5 x 2^52 rounds a double below 2^51 to an integer.
const double Rounder = 6755399441055744.0;
// The sine's Taylor coefficients of s^3 .. s^21.
const double SineSeries[10] = { -0.16666666666666666,   0.008333333333333333,   -0.0001984126984126984,
                                2.7557319223985893e-06, -2.505210838544172e-08, 1.6059043836821613e-10,
                                -7.647163731819816e-13, 2.8114572543455206e-15, -8.22063524662433e-18,
                                1.9572941063391263e-20 };

inline F64x2 Cosine(F64x2 x)
{
  const F64x2 k = (x * (1.0 / TwoPi) + Rounder) - Rounder;
  F64x2 r = (x - k * TwoPi) - k * TwoPiRest;
  r = r < 0.0 ? -r : r;
  const F64x2 s = (HalfPi - r) + HalfPiRest;
  const F64x2 s2 = s * s;
  F64x2 p = F64x2{} + SineSeries[9];
  for (int32_t j = 8; j >= 0; --j)
    p = p * s2 + SineSeries[j];
  return s + s * (s2 * p);
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

int32_t G729LsfToLsp_Sse2(const float * lsf, float * lsp, int32_t n)
{
  const int32_t status = G729LsfToLspCheck(lsf, lsp, n);
  if (status != EngineOk)
    return status;
  int32_t i = 0;
  for (; n - i >= 4; i += 4) {
    const F32x4 x = LoadUnaligned<F32x4>(lsf + i);
    StoreUnaligned(lsp + i, Narrow(Cosine(WidenLow(x)), Cosine(WidenHigh(x))));
  }
  for (; i < n; ++i)
    lsp[i] = Narrow(Cosine(F64x2{} + lsf[i]), F64x2{})[0];
  return EngineOk;
}

} // extern "C"
