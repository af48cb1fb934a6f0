// The SIMD copies of the sample-rate change and their cores. Everything
// needs SSE2 only; the copies differ in the level of CopyF32 they call.
#include "codec-engine/resample/resample.h"

#include "codec-engine/core/lanes.h"
#include "codec-engine/primitives/memory.h"
#include "codec-engine/vector/arithmetic/traverse.h"

namespace engine::ENGINE_LEVEL {
namespace {

// Every factor-th sample from *phase; the count and the next block's phase.
template <class T>
void Keep(const T * src, int32_t srcLen, T * dst, int32_t * dstLen, int32_t factor, int32_t * phase)
{
  int32_t count = 0;
  // The loop ends at i = *phase + count * factor, which is at least srcLen and below srcLen +
  // factor, so the next phase stays in [0, factor).
  for (int32_t i = *phase; i < srcLen; i += factor)
    Put(dst, count++, Get(src, i));
  *dstLen = count;
  *phase += count * factor - srcLen;
}

// Factor 2 on 32-bit samples: the even lanes of each pair of vectors.
void KeepEveryOther(const int32_t * src, int32_t srcLen, int32_t * dst, int32_t * dstLen, int32_t * phase)
{
  const int32_t first = *phase;
  // The outputs are the indices first, first + 2, ... below srcLen; srcLen 7 and first 1 give (7 -
  // 1 + 1) / 2 = 3 outputs from 1, 3 and 5, and a next phase of 1 + 6 - 7 = 0.
  const int32_t count = first < srcLen ? (srcLen - first + 1) / 2 : 0;
  int32_t k = 0;
  // Each step loads eight inputs from first + 2k and keeps lanes 0, 2, 4 and 6 as outputs k .. k +
  // 3; the bound keeps the second load inside src.
  for (; count - k >= 4 && first + 2 * k + 8 <= srcLen; k += 4) {
    const I32x4 a = LoadUnaligned<I32x4>(src + first + 2 * k), b = LoadUnaligned<I32x4>(src + first + 2 * k + 4);
    StoreUnaligned(dst + k, __builtin_shufflevector(a, b, 0, 2, 4, 6));
  }
  // The outputs left after the vector steps, taken one at a time.
  for (; k < count; ++k)
    Put(dst, k, Get(src, first + 2 * k));
  *dstLen = count;
  *phase = first + 2 * count - srcLen;
}

// Clears `groups * factor` samples and puts src[k] at sample phase of
// group k.
template <class T>
void Spread(const T * src, int32_t srcLen, T * dst, int32_t factor, int32_t phase)
{
  const T zero = {};
  // The total is counted in 64 bits so srcLen * factor cannot overflow while clearing, and every
  // sample is cleared before any input is placed.
  const int64_t total = static_cast<int64_t>(srcLen) * factor;
  for (int64_t i = 0; i < total; ++i)
    Put(dst, static_cast<int32_t>(i), zero);
  // Group k spans k * factor .. k * factor + factor - 1, so phase must be below factor to stay
  // inside it.
  for (int32_t k = 0; k < srcLen; ++k)
    Put(dst, k * factor + phase, Get(src, k));
}

// Factor 2 on 32-bit samples: each vector of four gives two of pairs.
void SpreadByTwo(const int32_t * src, int32_t srcLen, int32_t * dst, int32_t phase)
{
  const I32x4 zero = {};
  int32_t k = 0;
  for (; srcLen - k >= 4; k += 4) {
    const I32x4 x = LoadUnaligned<I32x4>(src + k);
    // Phase 0 interleaves as (x0, 0, x1, 0) and phase 1 puts the zeros first as (0, x0, 0, x1);
    // high does the same for x2 and x3.
    const I32x4 low = phase ? __builtin_shufflevector(zero, x, 0, 4, 1, 5) : __builtin_shufflevector(x, zero, 0, 4, 1, 5);
    const I32x4 high = phase ? __builtin_shufflevector(zero, x, 2, 6, 3, 7) : __builtin_shufflevector(x, zero, 2, 6, 3, 7);
    StoreUnaligned(dst + 2 * k, low);
    StoreUnaligned(dst + 2 * k + 4, high);
  }
  // The last zero to three samples go through Spread with factor 2.
  Spread(src + k, srcLen - k, dst + 2 * k, 2, phase);
}

// copy is the CopyF32 of the same level, used only for factor 1.
template <int32_t (*copy)(const float *, float *, int32_t)>
int32_t Downsample(const float * src, int32_t srcLen, float * dst, int32_t * dstLen, int32_t factor, int32_t * phase)
{
  const int32_t status = CheckResample(src, srcLen, dst, dstLen, factor, phase);
  if (status != EngineOk)
    return status;
  if (factor == 1) {
    const int32_t copied = copy(src, dst, srcLen);
    if (copied == EngineOk)
      *dstLen = srcLen;
    return copied;
  }
  // The cores work on 32-bit integers, so samples are handled as bit patterns and are never
  // converted.
  const int32_t * in = reinterpret_cast<const int32_t *>(src);
  int32_t * out = reinterpret_cast<int32_t *>(dst);
  // Factor 2 goes to the shuffle core; other factors use DownsampleI32Core_Sse2 from 48 samples on
  // and Keep below that, and both run the same Keep loop.
  if (factor == 2)
    DownsampleI32By2Core_Sse2(in, srcLen, out, dstLen, phase);
  else if (srcLen >= 48)
    DownsampleI32Core_Sse2(in, srcLen, out, dstLen, factor, phase);
  else
    Keep(in, srcLen, out, dstLen, factor, phase);
  return EngineOk;
}

// Factors of 3 and more go in blocks of 4096 input samples, each cleared
// and then filled.
template <int32_t (*copy)(const float *, float *, int32_t)>
int32_t Upsample(const float * src, int32_t srcLen, float * dst, int32_t * dstLen, int32_t factor, int32_t * phase)
{
  const int32_t status = CheckResample(src, srcLen, dst, dstLen, factor, phase);
  if (status != EngineOk)
    return status;
  *dstLen = srcLen * factor;
  if (factor == 1)
    return copy(src, dst, srcLen);
  const int32_t * in = reinterpret_cast<const int32_t *>(src);
  int32_t * out = reinterpret_cast<int32_t *>(dst);
  // Factor 2 writes its pairs directly with the vector shuffles of SpreadByTwo.
  if (factor == 2) {
    UpsampleI32By2Core_Sse2(in, srcLen, out, *phase);
    return EngineOk;
  }
  const int32_t blockLength = 4096;
  // Example: srcLen 5000 with factor 3 gives blocks of 4096 and 904 inputs, written from output
  // samples 0 and 12288; the core turns the stride of 4 * factor bytes back into factor.
  for (int32_t start = 0; start < srcLen; start += blockLength) {
    const int32_t length = srcLen - start < blockLength ? srcLen - start : blockLength;
    UpsampleI32Core_Sse2(in + start, length, out + start * factor, length * factor, 4 * factor, *phase);
  }
  return EngineOk;
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

void DownsampleI32Core_Sse2(const int32_t * src, int32_t srcLen, int32_t * dst, int32_t * dstLen, int32_t factor,
                            int32_t * phase)
{
  Keep(src, srcLen, dst, dstLen, factor, phase);
}

void DownsampleI32By2Core_Sse2(const int32_t * src, int32_t srcLen, int32_t * dst, int32_t * dstLen, int32_t * phase)
{
  KeepEveryOther(src, srcLen, dst, dstLen, phase);
}

void DownsampleI16Core_Sse2(const int16_t * src, int32_t srcLen, int16_t * dst, int32_t * dstLen, int32_t factor,
                            int32_t * phase)
{
  Keep(src, srcLen, dst, dstLen, factor, phase);
}

void DownsampleI16By2Core_Sse2(const int16_t * src, int32_t srcLen, int16_t * dst, int32_t * dstLen, int32_t * phase)
{
  // The 16-bit, 64-bit and 128-bit by-two cores run the general Keep with factor 2.
  Keep(src, srcLen, dst, dstLen, 2, phase);
}

void DownsampleI64Core_Sse3(const int64_t * src, int32_t srcLen, int64_t * dst, int32_t * dstLen, int32_t factor,
                            int32_t * phase)
{
  Keep(src, srcLen, dst, dstLen, factor, phase);
}

void DownsampleI64By2Core_Sse3(const int64_t * src, int32_t srcLen, int64_t * dst, int32_t * dstLen, int32_t * phase)
{
  Keep(src, srcLen, dst, dstLen, 2, phase);
}

void DownsampleI128Core_Sse3(const Sample128 * src, int32_t srcLen, Sample128 * dst, int32_t * dstLen,
                             int32_t factor, int32_t * phase)
{
  Keep(src, srcLen, dst, dstLen, factor, phase);
}

void DownsampleI128By2Core_Sse3(const Sample128 * src, int32_t srcLen, Sample128 * dst, int32_t * dstLen,
                                int32_t * phase)
{
  Keep(src, srcLen, dst, dstLen, 2, phase);
}

void UpsampleI32Core_Sse2(const int32_t * src, int32_t srcLen, int32_t * dst, int32_t dstLen, int32_t strideBytes,
                          int32_t phase)
{
  (void)dstLen;
  Spread(src, srcLen, dst, strideBytes / 4, phase);
}

void UpsampleI16Core_Sse2(const int16_t * src, int32_t srcLen, int16_t * dst, int32_t dstLen, int32_t strideBytes,
                          int32_t phase)
{
  (void)dstLen;
  // strideBytes / 2 is the factor in 16-bit samples.
  Spread(src, srcLen, dst, strideBytes / 2, phase);
}

void UpsampleI64Core_Sse2(const int64_t * src, int32_t srcLen, int64_t * dst, int32_t strideBytes,
                          int32_t phaseBytes)
{
  // Both byte counts are divided by 8 to become a factor and a sample phase.
  Spread(src, srcLen, dst, strideBytes / 8, phaseBytes / 8);
}

void UpsampleI32By2Core_Sse2(const int32_t * src, int32_t srcLen, int32_t * dst, int32_t phase)
{
  SpreadByTwo(src, srcLen, dst, phase);
}

void UpsampleI16By2Core_Sse2(const int16_t * src, int32_t srcLen, int16_t * dst, int32_t phase)
{
  // These by-two cores use the scalar Spread with factor 2; only the 32-bit by-two core uses
  // vector shuffles.
  Spread(src, srcLen, dst, 2, phase);
}

void UpsampleI64By2Core_Sse2(const int64_t * src, int32_t srcLen, int64_t * dst, int32_t phase)
{
  Spread(src, srcLen, dst, 2, phase);
}

void UpsampleI128By2Core_Sse2(const Sample128 * src, int32_t srcLen, Sample128 * dst, int32_t phase)
{
  Spread(src, srcLen, dst, 2, phase);
}

// Each level gets both float entry points, and they differ only in the CopyF32 of that level used
// for factor 1.
#define RESAMPLE_COPIES(level) \
  int32_t DownsampleF32_##level(const float * src, int32_t srcLen, float * dst, int32_t * dstLen, int32_t factor, \
                                int32_t * phase) \
  { \
    return Downsample<CopyF32_##level>(src, srcLen, dst, dstLen, factor, phase); \
  } \
  int32_t UpsampleF32_##level(const float * src, int32_t srcLen, float * dst, int32_t * dstLen, int32_t factor, \
                              int32_t * phase) \
  { \
    return Upsample<CopyF32_##level>(src, srcLen, dst, dstLen, factor, phase); \
  }
RESAMPLE_COPIES(Sse2)
RESAMPLE_COPIES(Sse3)
RESAMPLE_COPIES(Ssse3)
RESAMPLE_COPIES(Sse41)
RESAMPLE_COPIES(Avx)
#undef RESAMPLE_COPIES

}
