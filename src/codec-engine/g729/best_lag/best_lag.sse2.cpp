// The SIMD searches: the path follows the size of the problem.
#include "codec-engine/g729/best_lag/best_lag.h"

#include "codec-engine/core/lanes.h"
#include "codec-engine/g729/block_extrema/block_extrema.h"
#include "codec-engine/g729/block_extrema/first_extremum.h"
#include "codec-engine/g729/lag_correlation/lag_correlation.h"

#include <string.h>

namespace engine::ENGINE_LEVEL {
namespace {

// Only these lengths take the per-offset path. They are multiples of four, which LaneCorrelation's
// stride needs.
bool FusedLength(int32_t n)
{
  return n == 40 || n == 80;
}

// x itself when aligned, else its copy in scratch.
const float * AlignedInput(const float * x, int32_t n, float * scratch)
{
  // Rounding scratch up to 16 bytes skips at most three floats, so scratch needs n + 3 floats.
  if (reinterpret_cast<uintptr_t>(x) % 16 == 0)
    return x;
  float * copy = reinterpret_cast<float *>((reinterpret_cast<uintptr_t>(scratch) + 15) & ~uintptr_t(15));
  memcpy(copy, x, static_cast<size_t>(n) * sizeof(float));
  return copy;
}

// The correlation at one offset: lane l takes the samples i = l mod 4.
float LaneCorrelation(const float * x, const float * y, int32_t n)
{
  F32x4 lanes = {};
  for (int32_t i = 0; i < n; i += 4)
    lanes += Load<F32x4>(x + i) * LoadUnaligned<F32x4>(y + i);
  // x must be 16-byte aligned (AlignedInput sees to it), while y may be misaligned. The fixed
  // pairing fixes the rounding of every result.
  return (lanes[0] + lanes[2]) + (lanes[1] + lanes[3]);
}

void Offsets(const float * x, const float * y, int32_t n, int32_t from, int32_t to, float * max, int32_t * index)
{
  for (int32_t o = from; o < to; ++o) {
    const float s = LaneCorrelation(x, y + o, n);
    // With >=, a later offset replaces an equal best, so ties go to the largest offset. The
    // callers map offsets back to lags.
    if (s >= *max) {
      *max = s;
      *index = o;
    }
  }
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

int32_t G729BestLagSearch_Sse2(const float * v, int32_t count, float * max, int32_t * index)
{
  if (!v || !max)
    return EngineNullPointer;
  if (count < 1)
    return EngineBadLength;
  // Without an index only the maximum is needed.
  if (!index)
    return MaxF32Checked_Sse2(v, count, max);
  *index = FirstExtremum<true>(v, count, max, MaxF32Block8_Sse2, FindIndexF32_Sse2);
  return EngineOk;
}

void G729BestLagOfThree_Sse2(const float * x, const float * y, int32_t n, int32_t lagCount, float * scratch,
                             float * max, int32_t * index)
{
  Offsets(AlignedInput(x, n, scratch), y, n, 0, 3, max, index);
}

void G729BestLagByThrees_Sse2(const float * x, const float * y, int32_t n, int32_t lagCount, float * scratch,
                              float * max, int32_t * index)
{
  Offsets(AlignedInput(x, n, scratch), y, n, 0, lagCount, max, index);
}

int32_t G729BestLagCrossCorr_Sse2(const float * x, const float * y, int32_t n, int32_t maxLag, double * max,
                                  int32_t * lag)
{
  const int32_t status = G729BestLagCrossCheck(x, y, n, maxLag, max, lag);
  if (status != EngineOk)
    return status;
  const int32_t lagCount = maxLag + 1;
  // The downward scan with a strict > keeps the generic code's rule of the largest lag among equal
  // maxima.
  if (lagCount > G729PackedMaxLags || n > G729PackedMaxLength) {
    // One dot product per lag: products rounded to float, sums in double.
    double best = G729_LOWEST_FLOAT;
    int32_t bestLag = 0;
    for (int32_t l = maxLag; l >= 0; --l) {
      double c = 0.0;
      for (int32_t i = 0; i < n; ++i)
        c += LoadScalar<float>(x + i) * LoadScalar<float>(y + l + i);
      if (c > best) {
        best = c;
        bestLag = l;
      }
    }
    *max = best;
    *lag = bestLag;
  } else if (maxLag == 2 && FusedLength(n)) {
    // The first branch has already bounded n by G729PackedMaxLength, so an aligned copy plus up to
    // three skipped floats fits in scratch.
    alignas(16) float scratch[8 + G729PackedMaxLength];
    float best = static_cast<float>(G729_LOWEST_FLOAT);
    int32_t index = 0;
    G729BestLagOfThree_Sse2(x, y, n, 3, scratch, &best, &index);
    *max = best;
    *lag = index;
  } else {
    alignas(32) float t[G729PackedMaxLags];
    // t[k] holds the correlation at lag maxLag - k, as the mapping below shows. The search returns
    // the first maximum, so ties go to the largest lag.
    CorrelateBackwardLagsF32_Sse2(x, n, y + maxLag, t, lagCount);
    float m;
    int32_t k;
    G729BestLagSearch_Sse2(t, lagCount, &m, &k);
    *max = m;
    *lag = maxLag - k;
  }
  return EngineOk;
}

int32_t G729BestLagAutoCorr_Sse2(const float * x, int32_t n, int32_t minLag, int32_t maxLag, float * max,
                                 int32_t * lag)
{
  const int32_t status = G729BestLagAutoCheck(x, n, max, lag);
  if (status != EngineOk)
    return status;
  // Returning here keeps lagCount at 1 or more below.
  if (minLag >= maxLag) {
    *max = static_cast<float>(G729_LOWEST_FLOAT);
    *lag = 0;
    return EngineOk;
  }
  const int32_t lagCount = maxLag - minLag;
  if (lagCount > G729PackedMaxLags || n > G729PackedMaxLength) {
    float best = static_cast<float>(G729_LOWEST_FLOAT);
    // Unlike the cross path, these sums stay in float.
    int32_t bestLag = minLag;
    for (int32_t l = minLag; l < maxLag; ++l) {
      float r = 0.0f;
      for (int32_t i = 0; i < n; ++i)
        r += LoadScalar<float>(x + i) * LoadScalar<float>(x + i - l);
      if (r > best) {
        best = r;
        bestLag = l;
      }
    }
    *max = best;
    *lag = bestLag;
  } else if (lagCount <= 10 && FusedLength(n)) {
    alignas(16) float scratch[8 + G729PackedMaxLength];
    float best = static_cast<float>(G729_LOWEST_FLOAT);
    int32_t index = 0;
    if (lagCount == 3)
      G729BestLagOfThree_Sse2(x, x - (maxLag - 1), n, 3, scratch, &best, &index);
    else
      G729BestLagByThrees_Sse2(x, x - (maxLag - 1), n, lagCount, scratch, &best, &index);
    *max = best;
    *lag = maxLag - 1 - index;
  } else {
    alignas(32) float t[G729PackedMaxLags];
    // t[k] is the correlation at lag minLag + k, so the first maximum gives the smallest lag.
    CorrelateBackwardLagsF32_Sse2(x, n, x - minLag, t, lagCount);
    float m;
    int32_t k;
    G729BestLagSearch_Sse2(t, lagCount, &m, &k);
    *max = m;
    *lag = minLag + k;
  }
  return EngineOk;
}

} // extern "C"
