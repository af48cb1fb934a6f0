// The single-precision search of the SIMD slots: every correlation and
// energy in four interleaved partial sums, product k of the 40 to sum
// k mod 4, added as (s0 + s2) + (s1 + s3).
#include "codec-engine/g729/open_loop_pitch/open_loop_pitch.h"

#include "codec-engine/core/lanes.h"

#include <math.h>

namespace engine::ENGINE_LEVEL {
namespace {

inline F32x4 Every2nd(const float * a, int32_t i)
{
  return F32x4{ LoadScalar<float>(a + i), LoadScalar<float>(a + i + 2), LoadScalar<float>(a + i + 4),
                LoadScalar<float>(a + i + 6) };
}

float Step2Sum(const float * a, const float * b, int32_t len)
{
  F32x4 s = {};
  int32_t i = 0;
  for (; len - i > 6; i += 8)
    s += Every2nd(a, i) * Every2nd(b, i);
  for (int32_t lane = 0; i < len; i += 2, ++lane)
    s[lane] += LoadScalar<float>(a + i) * LoadScalar<float>(b + i);
  return (s[0] + s[2]) + (s[1] + s[3]);
}

// The delayed samples of a lag in the arranged work.
const float * Delayed(const G729OpenLoopPitchWork * w, int32_t lag)
{
  return lag % 2 == 0 ? w->even + 71 - lag / 2 : w->odd + (143 - lag) / 2;
}

float ArrangedSum(const float * a, const float * b)
{
  F32x4 s = {};
  for (int32_t t = 0; t < 40; t += 4)
    s += LoadUnaligned<F32x4>(a + t) * LoadUnaligned<F32x4>(b + t);
  return (s[0] + s[2]) + (s[1] + s[3]);
}

// The lag of the largest correlation over highest - step k, k < count; the
// smallest lag wins a tie.
int32_t RangeMax(const G729OpenLoopPitchWork * w, int32_t highest, int32_t count, int32_t step, float * best)
{
  float bestValue = -3.4028234663852886e38f;
  int32_t bestLag = highest - step * (count - 1);
  for (int32_t k = count - 1; k >= 0; --k) {
    const int32_t lag = highest - step * k;
    const float r = ArrangedSum(w->frame, Delayed(w, lag));
    if (r > bestValue) {
      bestValue = r;
      bestLag = lag;
    }
  }
  *best = bestValue;
  return bestLag;
}

struct alignas(16) Arranged
{
  G729OpenLoopPitchWork work;
};

int32_t SearchRange(const Arranged * a, int32_t first, int32_t last, int32_t step, double * best)
{
  float value;
  const int32_t lag = step == 1 ? G729OpenLoopPitchRangeMax_Sse2(&a->work, last, last - first + 1, &value)
                                : G729OpenLoopPitchRangeMaxDecimated_Sse2(&a->work, last, (last - first) / step + 1,
                                                                          &value);
  *best = value;
  return lag;
}

// The energies of the three winners: the first two and an even third from
// the arranged work, an odd third through the dot product.
void Energies(const Arranged * a, const float * x, const int32_t * lags, float * e)
{
  G729OpenLoopPitchEnergies_Sse2(&a->work, lags[0], lags[1], &e[0], &e[1]);
  if (lags[2] % 2 == 0)
    G729OpenLoopPitchEvenEnergy_Sse2(&a->work, lags[2], &e[2]);
  else
    e[2] = Step2Sum(x - lags[2], x - lags[2], 80);
}

// The root of the energy rounded to float, the quotient in double.
double Normalise(double r, double e)
{
  return r / static_cast<float>(sqrt(e));
}

#define PITCH_CONTEXT Arranged
#define PITCH_PREPARE(context, x) G729OpenLoopPitchPrepare_Sse2(x, &(context)->work)
#define PITCH_RANGE(context, x, first, last, step, best) SearchRange(context, first, last, step, best)
#define PITCH_ENERGIES(context, x, lags, e) Energies(context, x, lags, e)
#define PITCH_DOT(a, b) Step2Sum(a, b, 80)
#define PITCH_NORMALISE(r, e) Normalise(r, e)
#include "codec-engine/g729/open_loop_pitch/pitch_search.inc"

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

void G729OpenLoopPitchPrepare_Sse2(const float * x, G729OpenLoopPitchWork * work)
{
  for (int32_t t = 0; t < 40; ++t)
    work->frame[t] = LoadScalar<float>(x + 2 * t);
  for (int32_t u = 0; u <= 100; ++u) {
    work->even[u] = LoadScalar<float>(x + 2 * u - 142);
    work->odd[u] = LoadScalar<float>(x + 2 * u - 143);
  }
}

int32_t G729OpenLoopPitchRangeMax_Sse2(const G729OpenLoopPitchWork * work, int32_t highest, int32_t count,
                                       float * best)
{
  return RangeMax(work, highest, count, 1, best);
}

int32_t G729OpenLoopPitchRangeMaxDecimated_Sse2(const G729OpenLoopPitchWork * work, int32_t highest, int32_t count,
                                                float * best)
{
  return RangeMax(work, highest, count, 2, best);
}

void G729OpenLoopPitchEnergies_Sse2(const G729OpenLoopPitchWork * work, int32_t t1, int32_t t2, float * e1,
                                    float * e2)
{
  const float * d1 = Delayed(work, t1);
  const float * d2 = Delayed(work, t2);
  *e1 = ArrangedSum(d1, d1);
  *e2 = ArrangedSum(d2, d2);
}

void G729OpenLoopPitchEvenEnergy_Sse2(const G729OpenLoopPitchWork * work, int32_t t3, float * e3)
{
  const float * d = Delayed(work, t3);
  *e3 = ArrangedSum(d, d);
}

float DotProductStep2F32Core_Sse2(const float * a, const float * b, int32_t len)
{
  return Step2Sum(a, b, len);
}

int32_t DotProductStep2F32_Sse2(const float * a, const float * b, int32_t len, float * result)
{
  const int32_t status = G729DotProductStep2Check(a, b, len, result);
  if (status == EngineOk)
    *result = DotProductStep2F32Core_Sse2(a, b, len);
  return status;
}

int32_t G729OpenLoopPitch_Sse2(const float * x, int32_t * lag)
{
  if (!x || !lag)
    return EngineNullPointer;
  *lag = PitchSearch(x);
  return EngineOk;
}

} // extern "C"
