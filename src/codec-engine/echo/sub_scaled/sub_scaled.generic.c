// The generic copy of the scaled complex subtraction: element by element in
// 64-bit arithmetic.
#include "codec-engine/echo/sub_scaled/sub_scaled.h"

#include "codec-engine/primitives/checks.h"
#include "codec-engine/primitives/memory.h"

int32_t SubScaledI32_Generic(const int32_t * src1, const int32_t * src2, int32_t * dst, int32_t count,
                             int32_t scale)
{
  const int32_t status = CheckThreeVectors(src1, src2, dst, count);
  if (status != EngineOk)
    return status;
  // |src2 - src1| is below 2^32, so from scale 33 every result is under 0.5 and rounds to zero.
  if (scale > 32)
    return ZeroF32_Generic((float *)dst, count);
  for (int32_t i = 0; i < count; ++i)
    dst[i] = SubScaledExact(src1[i], src2[i], scale);
  return EngineOk;
}

int32_t SubScaledComplexI32_Generic(const int32_t * src1, const int32_t * src2, int32_t * dst, int32_t n,
                                    int32_t scale)
{
  // n is checked before the pointers, and the doubling is done unsigned: n of 2^30 or more gives a
  // negative count, which the length check rejects.
  if (n < 1)
    return EngineBadLength;
  return SubScaledI32_Generic(src1, src2, dst, (int32_t)((uint32_t)n * 2u), scale);
}
