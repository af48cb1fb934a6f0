// The SIMD copies of the double-precision vectors: the checks, then the
// memory and arithmetic cores of the copy's level.
#include "codec-engine/echo/vectors/f64_vectors.h"

#include "codec-engine/core/arguments.h"
#include "codec-engine/core/lanes.h"
#include "codec-engine/vector/memory/memory_cores.h"

namespace engine::ENGINE_LEVEL {
namespace {

int32_t ZeroElements(void * dst, int32_t len, int32_t elementSize)
{
  int32_t bytes;
  if (!dst)
    return EngineNullPointer;
  const int32_t status = EngineByteCount(len, elementSize, &bytes);
  if (status == EngineOk)
    ZeroBytesCore_Sse2(dst, bytes);
  return status;
}

// core is the copy level's byte copier, so the three CopyF64 copies share one set of checks.
int32_t CopyElements(const double * src, double * dst, int32_t len,
                     void * (*core)(const void *, void *, int32_t))
{
  int32_t bytes;
  if (!src || !dst)
    return EngineNullPointer;
  const int32_t status = EngineByteCount(len, 8, &bytes);
  if (status == EngineOk)
    core(src, dst, bytes);
  return status;
}

// The same pattern for additions: the checks are here and the arithmetic is in the core.
int32_t AddInPlace(const double * src, double * srcDst, int32_t len,
                   void (*core)(const double *, double *, int32_t))
{
  if (!src || !srcDst)
    return EngineNullPointer;
  if (len < 1)
    return EngineBadLength;
  core(src, srcDst, len);
  return EngineOk;
}

// memcpy keeps the access legal at any alignment, so the vectors need none.
inline F64x2 LoadF64(const double * p)
{
  F64x2 v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

inline void StoreF64(double * p, F64x2 v)
{
  __builtin_memcpy(p, &v, sizeof v);
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

int32_t ZeroF64_Sse2(double * dst, int32_t len)
{
  return ZeroElements(dst, len, 8);
}

int32_t ZeroComplexF64_Sse2(double * dst, int32_t len)
{
  return ZeroElements(dst, len, 16);
}

int32_t CopyF64_Sse2(const double * src, double * dst, int32_t len)
{
  return CopyElements(src, dst, len, CopyBytesCore_Sse2);
}

int32_t CopyF64_Sse3(const double * src, double * dst, int32_t len)
{
  return CopyElements(src, dst, len, CopyBytesCore_Sse3);
}

int32_t CopyF64_Ssse3(const double * src, double * dst, int32_t len)
{
  return CopyElements(src, dst, len, CopyBytesCore_Ssse3);
}

// Four doubles a step after a scalar step that aligns srcDst; every addition
// is one IEEE double addition, so the order of the steps changes nothing.
void AddInPlaceF64Core_Sse2(const double * src, double * srcDst, int32_t len)
{
  int32_t i = 0;
  // When srcDst lies 8 bytes past a 16-byte boundary, one scalar step makes srcDst + 1 aligned.
  // This is done only when at least 5 elements remain, so a full step of four follows.
  if (len >= 5 && (reinterpret_cast<uintptr_t>(srcDst) & 15) == 8) {
    srcDst[0] += src[0];
    i = 1;
  }
  // Two pairs per step; the results match the scalar loop, since each element still gets exactly
  // one addition.
  for (; i + 4 <= len; i += 4) {
    StoreF64(srcDst + i, LoadF64(srcDst + i) + LoadF64(src + i));
    StoreF64(srcDst + i + 2, LoadF64(srcDst + i + 2) + LoadF64(src + i + 2));
  }
  // Handles up to three leftover elements, one at a time.
  for (; i < len; ++i)
    srcDst[i] += src[i];
}

void AddInPlaceF64Core_Ssse3(const double * src, double * srcDst, int32_t len)
{
  AddInPlaceF64Core_Sse2(src, srcDst, len);
}

int32_t AddInPlaceF64_Sse2(const double * src, double * srcDst, int32_t len)
{
  return AddInPlace(src, srcDst, len, AddInPlaceF64Core_Sse2);
}

int32_t AddInPlaceF64_Ssse3(const double * src, double * srcDst, int32_t len)
{
  return AddInPlace(src, srcDst, len, AddInPlaceF64Core_Ssse3);
}

void MulConstInPlaceF64Core_Sse2(double c, double * srcDst, int32_t len)
{
  const F64x2 factor = F64x2{} + c;
  int32_t i = 0;
  // Pairs come first; an odd length leaves one last element for the scalar multiply.
  for (; i + 2 <= len; i += 2)
    StoreF64(srcDst + i, LoadF64(srcDst + i) * factor);
  if (i < len)
    srcDst[i] *= c;
}

int32_t MulConstInPlaceF64_Sse2(double c, double * srcDst, int32_t len)
{
  if (!srcDst)
    return EngineNullPointer;
  if (len < 1)
    return EngineBadLength;
  // The same shortcuts as the generic copy: c == 1 writes nothing, and c == 0 clears through
  // ZeroF64_Sse2.
  if (c == 1.0)
    return EngineOk;
  if (c == 0.0)
    return ZeroF64_Sse2(srcDst, len);
  MulConstInPlaceF64Core_Sse2(c, srcDst, len);
  return EngineOk;
}

} // extern "C"
