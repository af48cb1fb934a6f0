// The generic copies of the double-precision vectors: the memory cores for
// clearing and copying, scalar loops for the arithmetic.
#include "codec-engine/echo/vectors/f64_vectors.h"

#include "codec-engine/core/arguments.h"
#include "codec-engine/vector/memory/memory_cores.h"

// Shared by both zero routines: elementSize is 8 for doubles and 16 for complex pairs. The null
// check comes before the length check, so a null vector reports EngineNullPointer even with a bad
// length.
static int32_t ZeroElements(void * dst, int32_t len, int32_t elementSize)
{
  int32_t bytes;
  if (!dst)
    return EngineNullPointer;
  const int32_t status = EngineByteCount(len, elementSize, &bytes);
  if (status == EngineOk)
    ZeroBytesCore_Generic(dst, bytes);
  return status;
}

int32_t ZeroF64_Generic(double * dst, int32_t len)
{
  return ZeroElements(dst, len, 8);
}

int32_t ZeroComplexF64_Generic(double * dst, int32_t len)
{
  return ZeroElements(dst, len, 16);
}

int32_t CopyF64_Generic(const double * src, double * dst, int32_t len)
{
  int32_t bytes;
  if (!src || !dst)
    return EngineNullPointer;
  const int32_t status = EngineByteCount(len, 8, &bytes);
  if (status == EngineOk)
    CopyBytesCore_Generic(src, dst, bytes);
  return status;
}

int32_t AddInPlaceF64_Generic(const double * src, double * srcDst, int32_t len)
{
  if (!src || !srcDst)
    return EngineNullPointer;
  if (len < 1)
    return EngineBadLength;
  for (int32_t i = 0; i < len; ++i)
    srcDst[i] = srcDst[i] + src[i];
  return EngineOk;
}

int32_t MulConstInPlaceF64_Generic(double c, double * srcDst, int32_t len)
{
  if (!srcDst)
    return EngineNullPointer;
  if (len < 1)
    return EngineBadLength;
  // c == 1 returns without touching memory. c == 0 of either sign clears bytes, so NaNs and
  // infinities become +0.0 where multiplying would give NaN.
  if (c == 1.0)
    return EngineOk;
  if (c == 0.0)
    return ZeroF64_Generic(srcDst, len);
  for (int32_t i = 0; i < len; ++i)
    srcDst[i] = srcDst[i] * c;
  return EngineOk;
}
