/*
 * Holds the SSE2 entries of the block extremum kernels. The block cores forward to shared
 * reductions. The checked and indexed searches first validate with CheckVectors; the indexed ones
 * then hand the block and locate kernels to FirstExtremum, which finds the winning position.
 */
#include "codec-engine/g729/block_extrema/block_extrema.h"

#include "codec-engine/core/lanes.h"
#include "codec-engine/core/status.h"
#include "codec-engine/g729/block_extrema/first_extremum.h"
#include "codec-engine/primitives/checks.h"
#include "codec-engine/primitives/reductions.h"
#include "codec-engine/vector/reductions/extrema.h"

using namespace engine::ENGINE_LEVEL;

extern "C" {

void MaxF32Block8_Sse2(const float * v, int32_t count, float * max)
{
  MaxF32Core_Sse2(v, count, max);
}

void MinF32Block8_Sse2(const float * v, int32_t count, float * min)
{
  MinF32BlocksCore_Sse2(v, count, min);
}

int32_t FindIndexF32_Sse2(const void * v, const void * value)
{
  const I32x4 wanted = I32x4{} + LoadScalar<int32_t>(value);
  const char * bytes = static_cast<const char *>(v);
  for (int32_t block = 0;; block += 8) {
    for (int32_t half = 0; half < 8; half += 4) {
      // Comparing 32-bit patterns rather than floats lets a NaN extremum match its own pattern,
      // but it also keeps -0.0 and 0.0 apart.
      const I32x4 match = Load<I32x4>(bytes + 4 * (block + half)) == wanted;
      for (int32_t lane = 0; lane < 4; ++lane)
        if (match[lane])
          return block + half + lane;
    }
  }
}

int32_t MaxF32Checked_Sse2(const float * v, int32_t count, float * max)
{
  const int32_t status = CheckVectors(v, max, count);
  if (status == EngineOk)
    MaxF32Core_Sse2(v, count, max);
  return status;
}

// Short vectors in one scan; long ones in aligned runs whose minimum is
// located only when it improves on the best so far.
int32_t MinIndexF32_Sse2(const float * src, int32_t len, float * minValue, int32_t * index)
{
  const int32_t status = CheckVectors(src, minValue, len);
  if (status != EngineOk)
    return status;
  // Without an index the plain minimum is enough.
  if (!index)
    return MinF32_Sse2(src, len, minValue);
  *index = FirstExtremum<false>(src, len, minValue, MinF32Block8_Sse2, FindIndexF32_Sse2);
  return EngineOk;
}

} // extern "C"
