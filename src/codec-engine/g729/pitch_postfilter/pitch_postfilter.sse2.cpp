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
    Store(dst + i, WidenLow(q));
    Store(dst + i + 2, WidenHigh(q));
  }
}

// out[k] = sum over i = 0 .. 39 of a[i] b[i + k], k = 0 .. count - 1.
template <int32_t count>
void LaggedSums(const double * a, const double * b, double * out)
{
  F64x2 sums[count] = {};
  for (int32_t i = 0; i < 40; i += 2) {
    const F64x2 ai = Load<F64x2>(a + i);
    #pragma GCC unroll 5
    for (int32_t k = 0; k < count; ++k)
      sums[k] += ai * LoadUnaligned<F64x2>(b + i + k);
  }
  #pragma GCC unroll 5
  for (int32_t k = 0; k < count; ++k)
    out[k] = sums[k][0] + sums[k][1];
}

// The candidates of two phases at a time, one to a lane (the lane after
// phase 7 empty).
void Candidates(const float * v, const double * c, const double * g, const float * taps, double * corr,
                double * energy)
{
  const int32_t later = G729PitchFractionPhases;
  corr[later] = c[2];
  energy[later] = g[4 * 2 + 2];
  for (int32_t p = 1; p < G729PitchFractionPhases; p += 2) {
    const bool pair = p + 1 < G729PitchFractionPhases;
    F64x2 tap[4];
    #pragma GCC unroll 4
    for (int32_t t = 0; t < 4; ++t)
      tap[t] = F64x2{ taps[4 * (p - 1) + t], pair ? taps[4 * p + t] : 0.0f };
    F64x2 early{}, late{}, e{}, first{}, last{};
    #pragma GCC unroll 4
    for (int32_t t = 0; t < 4; ++t) {
      const double * row = g + 4 * (3 - t);
      const F64x2 r = ((tap[0] * row[3] + tap[1] * row[2]) + tap[2] * row[1]) + tap[3] * row[0];
      e += tap[t] * r;
      early += tap[t] * c[3 - t];
      late += tap[t] * c[4 - t];
      first += tap[t] * static_cast<double>(v[3 - t]);
      last += tap[t] * static_cast<double>(v[43 - t]);
    }
    const F64x2 e1 = (e - first * first) + last * last;
    for (int32_t lane = 0; lane < (pair ? 2 : 1); ++lane) {
      corr[p + lane] = early[lane];
      corr[later + p + lane] = late[lane];
      energy[p + lane] = e[lane];
      energy[later + p + lane] = e1[lane];
    }
  }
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
  Candidates(v, c, g, taps, corr, energy);
  G729PitchFractionPick(corr, energy, choice, moments);
  return EngineOk;
}

} // extern "C"
