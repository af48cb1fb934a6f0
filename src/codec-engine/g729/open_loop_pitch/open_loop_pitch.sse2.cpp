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

// The frame's even samples and the signal split by parity, so that every
// correlation of the ranges is ten aligned four-lane products: x[2t - T] is
// even[t + 71 - T / 2] for an even lag and odd[t + (143 - T) / 2] for an odd
// one.
struct Decimated
{
  alignas(16) float frame[40];
  alignas(16) float even[104];   // x[-142], x[-140] .. x[58]
  alignas(16) float odd[104];    // x[-143], x[-141] .. x[57]
};

void Prepare(Decimated * d, const float * x)
{
  for (int32_t t = 0; t < 40; ++t)
    d->frame[t] = LoadScalar<float>(x + 2 * t);
  for (int32_t u = 0; u <= 100; ++u) {
    d->even[u] = LoadScalar<float>(x + 2 * u - 142);
    d->odd[u] = LoadScalar<float>(x + 2 * u - 143);
  }
}

double DecimatedCorrelation(const Decimated * d, int32_t lag)
{
  const float * delayed = lag % 2 == 0 ? d->even + 71 - lag / 2 : d->odd + (143 - lag) / 2;
  F32x4 s = {};
  for (int32_t t = 0; t < 40; t += 4)
    s += Load<F32x4>(d->frame + t) * LoadUnaligned<F32x4>(delayed + t);
  return (s[0] + s[2]) + (s[1] + s[3]);
}

// The root of the energy rounded to float, the quotient in double.
double Normalise(double r, double e)
{
  return r / static_cast<float>(sqrt(e));
}

#define PITCH_CONTEXT Decimated
#define PITCH_PREPARE(context, x) Prepare(context, x)
#define PITCH_CORRELATION(context, x, t) DecimatedCorrelation(context, t)
#define PITCH_DOT(a, b) Step2Sum(a, b, 80)
#define PITCH_NORMALISE(r, e) Normalise(r, e)
#include "codec-engine/g729/open_loop_pitch/pitch_search.inc"

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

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
