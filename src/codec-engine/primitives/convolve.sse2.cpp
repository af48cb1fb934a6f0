// The SIMD copies of the convolution primitive, slots 1 to 5. After the
// checks, in this order: the seven fixed shapes of the coders, equal lengths
// from the first output (the triangular core at multiples of four up to 160),
// all terms in range (the all-terms core in slots 3 to 5), and the general
// case with every term tested. The cases without a core sum in single
// precision, in two partial sums over even and odd taps where all terms of
// an output are in range, else in one.
#include "codec-engine/primitives/filter.h"

#include "codec-engine/core/level.h"
#include "codec-engine/filter/convolution/convolution_cores.h"

namespace engine::ENGINE_LEVEL {
namespace {

struct ConvolutionCores
{
  void (*shape4x45)(const float *, const float *, float *);
  void (*shape11x50)(const float *, const float *, float *, void *);
  void (*shape16x56)(const float *, const float *, float *, void *);
  void (*shape31x70)(const float *, const float *, float *, void *);
  void (*shape31x110)(const float *, const float *, float *, void *);
  void (*shape40x40)(const float *, const float *, float *, void *);
  void (*shape60x60)(const float *, const float *, float *, void *);
  void (*equal)(const float *, const float *, float *, int32_t);
  void (*allTerms)(const float *, int32_t, const float *, float *, int32_t);   // null in slots 1 and 2
};

// The fixed shape of (len1, len2, dstLen, lowLag), if it is one: the shape
// routine has run and the answer is true.
bool FixedShape(const ConvolutionCores & cores, const float * src1, int32_t len1, const float * src2, int32_t len2,
                float * dst, int32_t dstLen, int32_t lowLag)
{
  alignas(16) uint8_t scratch[CONVOLVE_SCRATCH_BYTES];
  struct Shape
  {
    int32_t len1, len2, dstLen, lowLag;
    void (*routine)(const float *, const float *, float *, void *);
  } const shapes[] = {
    { 11, 50, 40, 10, cores.shape11x50 }, { 16, 56, 40, 16, cores.shape16x56 },
    { 31, 70, 40, 30, cores.shape31x70 }, { 31, 110, 80, 30, cores.shape31x110 },
    { 40, 40, 40, 0, cores.shape40x40 },  { 60, 60, 60, 0, cores.shape60x60 },
  };
  if (len1 == 4 && len2 == 45 && dstLen == 41 && lowLag == 4) {
    cores.shape4x45(src1, src2, dst);
    return true;
  }
  for (const Shape & shape : shapes) {
    if (len1 == shape.len1 && len2 == shape.len2 && dstLen == shape.dstLen && lowLag == shape.lowLag) {
      shape.routine(src1, src2, dst, scratch);
      return true;
    }
  }
  return false;
}

// Output i from the terms that lie in range, in ascending taps.
void SumInRange(const float * src1, int32_t len1, const float * src2, int32_t len2, float * dst, int32_t dstLen,
                int32_t lowLag, bool paired)
{
  for (int32_t i = 0; i < dstLen; ++i) {
    const int64_t j = int64_t(lowLag) + i;
    const int64_t first = j - (len2 - 1) > 0 ? j - (len2 - 1) : 0;
    const int64_t last = j < len1 - 1 ? j : len1 - 1;
    float sums[2] = { 0.0f, 0.0f };
    for (int64_t k = first; k <= last; ++k) {
      float & sum = sums[paired ? k & 1 : 0];
      sum = sum + src1[k] * src2[i - k];
    }
    dst[i] = paired ? sums[0] + sums[1] : sums[0];
  }
}

int32_t Convolve(const ConvolutionCores & cores, const float * src1, int32_t len1, const float * src2, int32_t len2,
                 float * dst, int32_t dstLen, int32_t lowLag)
{
  if (!src1 || !src2 || !dst)
    return EngineNullPointer;
  if (FixedShape(cores, src1, len1, src2, len2, dst, dstLen, lowLag))
    return EngineOk;
  if (len1 < 1 || len2 < 1 || dstLen < 1)
    return EngineBadLength;
  if (len1 == len2 && len1 == dstLen && lowLag == 0) {
    if (dstLen % 4 == 0 && dstLen <= 160)
      cores.equal(src1, src2, dst, dstLen);
    else
      SumInRange(src1, len1, src2, len2, dst, dstLen, lowLag, true);
  } else if (int64_t(len2) >= int64_t(dstLen) + lowLag && lowLag >= len1 - 1) {
    if (cores.allTerms)
      cores.allTerms(src1, len1, src2, dst, dstLen);
    else
      SumInRange(src1, len1, src2, len2, dst, dstLen, lowLag, true);
  } else {
    SumInRange(src1, len1, src2, len2, dst, dstLen, lowLag, false);
  }
  return EngineOk;
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

#define CONVOLVE_COPY(suffix, allTerms) \
  int32_t ConvolveF32_##suffix(const float * src1, int32_t len1, const float * src2, int32_t len2, float * dst, \
                               int32_t dstLen, int32_t lowLag) \
  { \
    static const ConvolutionCores cores = { \
      ConvolveF32Shape4x45_##suffix,  ConvolveF32Shape11x50_##suffix, ConvolveF32Shape16x56_##suffix, \
      ConvolveF32Shape31x70_##suffix, ConvolveF32Shape31x110_##suffix, ConvolveF32Shape40x40_##suffix, \
      ConvolveF32Shape60x60_##suffix, allTerms ? ConvolveF32Equal_Ssse3 : ConvolveF32Equal_Sse2, allTerms \
    }; \
    return Convolve(cores, src1, len1, src2, len2, dst, dstLen, lowLag); \
  }

CONVOLVE_COPY(Sse2, nullptr)
CONVOLVE_COPY(Sse3, nullptr)
CONVOLVE_COPY(Ssse3, ConvolveF32Core_Ssse3)
CONVOLVE_COPY(Sse41, ConvolveF32Core_Ssse3)
CONVOLVE_COPY(Avx, ConvolveF32Core_Ssse3)

} // extern "C"
