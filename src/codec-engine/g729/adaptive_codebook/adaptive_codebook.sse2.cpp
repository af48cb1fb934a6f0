// The single-precision vector of the SIMD slots: output j is four lane sums,
// lane l over tap[4g + l] x0[j - 9 + 4g + l] for g = 0 .. 4, added as
// (lane 0 + lane 1) + (lane 2 + lane 3). Each output is stored before the
// next one loads, so short lags read back this call's own outputs.
#include "codec-engine/g729/adaptive_codebook/adaptive_codebook.h"

#include "codec-engine/core/lanes.h"
#include "codec-engine/g729/adaptive_codebook/interpolation_table.h"

using namespace engine::ENGINE_LEVEL;

extern "C" {

void G729AdaptiveCodebookVectorCore_Sse2(const float * x0, float * exc, int32_t len, int32_t phase)
{
  const float * taps = G729InterpolationPhaseTaps + G729InterpolationRow * phase;
  F32x4 row[5];
  for (int32_t g = 0; g < 5; ++g)
    row[g] = Load<F32x4>(taps + 4 * g);
  for (int32_t j = 0; j < len; ++j) {
    F32x4 lanes = row[0] * LoadUnaligned<F32x4>(x0 + j - 9);
    for (int32_t g = 1; g < 5; ++g)
      lanes += row[g] * LoadUnaligned<F32x4>(x0 + j - 9 + 4 * g);
    StoreScalar(exc + j, (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]));
  }
}

int32_t G729AdaptiveCodebookVector_Sse2(const int32_t * lag, float * exc)
{
  const float * x0;
  int32_t phase;
  const int32_t status = G729AdaptiveCodebookStart(lag, exc, &x0, &phase);
  if (status == EngineOk)
    G729AdaptiveCodebookVectorCore_Sse2(x0, exc, G729SubframeLength, phase);
  return status;
}

void G729AdaptiveCodebookVectorCoreShift_Sse41(const float * x0, int32_t phase, float * exc, float *)
{
  G729AdaptiveCodebookVectorCore_Sse2(x0, exc, G729SubframeLength, phase);
}

int32_t G729AdaptiveCodebookVector_Sse41(const int32_t * lag, float * exc)
{
  const float * x0;
  int32_t phase;
  const int32_t status = G729AdaptiveCodebookStart(lag, exc, &x0, &phase);
  if (status == EngineOk) {
    alignas(16) float scratch[4];
    G729AdaptiveCodebookVectorCoreShift_Sse41(x0, phase, exc, scratch);
  }
  return status;
}

} // extern "C"
