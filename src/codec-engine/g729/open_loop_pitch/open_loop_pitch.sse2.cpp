// The single-precision search of the SIMD slots: every correlation and
// energy in four interleaved partial sums, product k of the 40 to sum
// k mod 4, added as (s0 + s2) + (s1 + s3).
#include "codec-engine/g729/open_loop_pitch/open_loop_pitch.h"

#include "codec-engine/core/lanes.h"

#include <math.h>

namespace engine::ENGINE_LEVEL {
namespace {

float Step2Sum(const float * a, const float * b, int32_t len)
{
  float s[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
  for (int32_t i = 0, k = 0; i < len; i += 2, ++k)
    s[k % 4] += LoadScalar<float>(a + i) * LoadScalar<float>(b + i);
  return (s[0] + s[2]) + (s[1] + s[3]);
}

// The root of the energy rounded to float, the quotient in double.
double Normalise(double r, double e)
{
  return r / static_cast<float>(sqrt(e));
}

#define PITCH_CORRELATION(x, t) static_cast<double>(Step2Sum(x, x - (t), 80))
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
