// The SIMD search: the subframe and the lagged window widened to double
// once, their sums over two lanes (even and odd samples).
#include "codec-engine/g729/pitch_postfilter/pitch_postfilter.h"

#include "codec-engine/core/lanes.h"

namespace engine::ENGINE_LEVEL {
namespace {

// src[0 .. n-1] in double, n a multiple of 4.
void Widen(const float * src, double * dst, int32_t n)
{
  for (int32_t i = 0; i < n; i += 4) {
    const F32x4 q = LoadUnaligned<F32x4>(src + i);
    Store(dst + i, __builtin_convertvector(__builtin_shufflevector(q, q, 0, 1), F64x2));
    Store(dst + i + 2, __builtin_convertvector(__builtin_shufflevector(q, q, 2, 3), F64x2));
  }
}

// out[k] = sum over i = 0 .. 39 of a[i] b[i + k], k = 0 .. count - 1.
template <int32_t count>
void LaggedSums(const double * a, const double * b, double * out)
{
  F64x2 sums[count] = {};
  for (int32_t i = 0; i < 40; i += 2) {
    const F64x2 ai = Load<F64x2>(a + i);
    for (int32_t k = 0; k < count; ++k)
      sums[k] += ai * LoadUnaligned<F64x2>(b + i + k);
  }
  for (int32_t k = 0; k < count; ++k)
    out[k] = sums[k][0] + sums[k][1];
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

int32_t G729PitchFractionSearch_Sse2(const float * x, int32_t delay, const float * taps, int32_t * choice,
                                     double * moments)
{
  const int32_t status = G729PitchFractionCheck(x, delay, taps, choice, moments);
  if (status != EngineOk)
    return status;
  const float * v = x - delay - 2;
  alignas(16) double wideX[40], wideV[44];
  Widen(x, wideX, 40);
  Widen(v, wideV, 44);
  double c[5], g[16], corr[2 * G729PitchFractionPhases], energy[2 * G729PitchFractionPhases];
  LaggedSums<5>(wideX, wideV, c);
  LaggedSums<4>(wideV, wideV, g);
  G729PitchFractionGram(v, g);
  G729PitchFractionCandidates(v, c, g, taps, corr, energy);
  G729PitchFractionPick(corr, energy, choice, moments);
  return EngineOk;
}

} // extern "C"
