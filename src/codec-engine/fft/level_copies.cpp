/*
 * Holds one FftLevelCopy per processor slot and routes complex transforms through it by order.
 * FftComplexSpecTransform sends orders above the copy's threshold to the large drivers and the
 * rest to FftComplexPass, which uses the fused reorder for SIMD copies below the threshold and
 * otherwise bit reversal followed by in-place passes; FftWorkBuffer supplies the scratch.
 */
#include "codec-engine/fft/level_copies.h"

#include "codec-engine/fft/complex_fft.h"
#include "codec-engine/fft/large_fft.h"
#include "codec-engine/primitives/arithmetic.h"
#include "codec-engine/primitives/memory.h"
#include "codec-engine/realfft/bit_reverse.h"
#include "codec-engine/realfft/large_setup.h"
#include "codec-engine/realfft/signal_memory.h"
#include "codec-engine/realfft/transform_tables.h"

namespace {

#define SIMD_LEVEL_COPY(threshold, perm, twiddle, suffix) \
  { threshold, true, perm, twiddle, ZeroU8_##suffix, MulConstInPlaceF32_##suffix, \
    FftBitReverseInPlace_##suffix, FftBitReverseCopy_##suffix, { nullptr, nullptr }, \
    { FftCplxForwardInPlace_##suffix, FftCplxInverseInPlace_##suffix }, \
    { FftCplxForwardReorder_##suffix, FftCplxInverseReorder_##suffix }, \
    { FftCplxForwardLarge_##suffix, FftCplxInverseLarge_##suffix }, FftLargeSpecSize_##suffix, \
    FftLargeInit_##suffix }

// Indexed by slot. Slot 0 alone has simd false, so it has no fused reorder or SIMD in-place passes
// and builds its index table with FftBuildSwapTable_Generic. Example for slot 1, T 15: order 14
// takes the fused reorder, 15 the bit reversal and in-place passes, 16 the large driver.
const FftLevelCopy levelCopies[6] = {
  { 10, false, FftBuildSwapTable_Generic, FftBuildTwiddleTable_Generic, ZeroU8_Generic,
    MulConstInPlaceF32_Generic, FftBitReverseInPlace_Generic, FftBitReverseCopy_Generic,
    { FftCplxForwardInPlace_Generic, FftCplxInverseInPlace_Generic }, { nullptr, nullptr },
    { nullptr, nullptr }, { FftCplxForwardLarge_Generic, FftCplxInverseLarge_Generic },
    FftLargeSpecSize_Generic, FftLargeInit_Generic },
  SIMD_LEVEL_COPY(15, FftBuildBitRevTable_Sse2, FftBuildTwiddleTable_Sse2, Sse2),
  SIMD_LEVEL_COPY(16, FftBuildBitRevTable_Sse2, FftBuildTwiddleTable_Sse3, Sse3),
  SIMD_LEVEL_COPY(17, FftBuildBitRevTable_Ssse3, FftBuildTwiddleTable_Ssse3, Ssse3),
  SIMD_LEVEL_COPY(17, FftBuildBitRevTable_Ssse3, FftBuildTwiddleTable_Sse41, Sse41),
  SIMD_LEVEL_COPY(17, FftBuildBitRevTable_Ssse3, FftBuildTwiddleTable_Sse41, Avx),
};

#undef SIMD_LEVEL_COPY

} // namespace

const FftLevelCopy & FftLevelCopyOf(int32_t slot)
{
  return levelCopies[slot];
}

void FftComplexPass(const FftLevelCopy & copy, const float * src, float * dst, int32_t order,
                    const int32_t * perm, const float * twiddle, float * work, int32_t direction)
{
  const int32_t n = int32_t(1) << order;
  // The fused reorder reads src and writes dst itself, so this branch returns without a separate
  // reversal step.
  if (copy.simd && order < copy.largeOrder) {
    copy.reorder[direction](src, dst, n, twiddle, perm, work);
    return;
  }
  if (src == dst)
    copy.bitReverseInPlace(dst, n, perm);
  else
    copy.bitReverseCopy(src, dst, n, perm);
  if (copy.simd)
    copy.inPlace[direction](dst, n, twiddle, work, 1);
  else
    copy.genericInPlace[direction](dst, n, twiddle);
}

void FftComplexSpecTransform(const FftLevelCopy & copy, const FftRealSpec * spec, const float * src,
                             float * dst, int32_t order, float * work, int32_t direction, bool scaled)
{
  if (order > copy.largeOrder) {
    copy.large[direction](spec, src, dst, order, work);
    return;
  }
  FftComplexPass(copy, src, dst, order, spec->permTable, spec->twiddleTable, work, direction);
  // The factor covers 2 << order floats, both parts of every value: order 12 scales 8192 floats.
  // The large branch has already returned.
  if (scaled)
    copy.mulConst(spec->scaleFactor, dst, int32_t(2) << order);
}

float * FftWorkBuffer(uint8_t * work, int32_t bytes, void ** allocated)
{
  *allocated = nullptr;
  // A given buffer is rounded up to the next 32-byte boundary, so it needs up to 31 spare bytes;
  // with no buffer and no need the result is null and nothing is allocated. Only a need without a
  // buffer allocates.
  if (bytes <= 0 || work)
    return reinterpret_cast<float *>((reinterpret_cast<uintptr_t>(work) + 31) & ~uintptr_t(31));
  *allocated = SignalMalloc_Generic(bytes);
  return static_cast<float *>(*allocated);
}
