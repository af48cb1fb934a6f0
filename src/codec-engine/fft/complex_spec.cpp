/*
 * Sizes, builds and runs the complex transform specification for each processor slot. GetSize
 * reports the three caller buffers. Init lays the record out in specMem as the header, then the
 * permutation table, then either the twiddles or the slot's large-order area; it uses initMem for
 * a sine table when the order exceeds the static one. Forward reads the record back and runs the
 * transform. Each exported trio binds one slot's level copy, so a record is run by the slot whose
 * Init built it.
 */
#include "codec-engine/fft/complex_spec.h"

#include "codec-engine/fft/level_copies.h"
#include "codec-engine/fft/small_kernels.h"
#include "codec-engine/realfft/signal_memory.h"
#include "codec-engine/realfft/sine_table.h"
#include "codec-engine/realfft/transform_tables.h"

#include <math.h>

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#include "codec-engine/fft/complex_spec.def"
}

namespace {

constexpr int32_t headerSize = static_cast<int32_t>(sizeof(FftCplxSpec));
// On 32-bit targets the header is 84 bytes, so headerAllowance comes to 96 + 32 = 128.
static_assert(sizeof(void *) != 4 || headerSize == 84, "the 32-bit header is 21 words");
// Below this order the transform runs as a straight-line kernel, without
// tables.
constexpr int32_t firstTabledOrder = 6;
// Above it the sizes no longer fit 32 bits.
constexpr int32_t largestOrder = 27;
// The header rounded up to 32 and the room to move a block up to 32.
constexpr int32_t headerAllowance = ((headerSize + 31) & ~31) + 32;

int32_t Trunc32(int32_t bytes)
{
  // Rounds down. For n a multiple of 32, Trunc32(n + 35) is n + 32: for n = 4096, 4131 becomes
  // 4128. These are the bytes set aside for the permutation table before the large-order area.
  return bytes & ~31;
}

bool ValidFlag(int32_t flag)
{
  return flag == 1 || flag == 2 || flag == 4 || flag == 8;
}

template <class T>
T * Align32(void * p)
{
  return reinterpret_cast<T *>((reinterpret_cast<uintptr_t>(p) + 31) & ~static_cast<uintptr_t>(31));
}

int32_t GetSize(const FftLevelCopy & copy, int32_t order, int32_t flag, int32_t * specSize,
                int32_t * initSize, int32_t * workSize)
{
  // Orders 28 .. 30 pass this first test and are refused further down, after the null and flag
  // checks.
  if (order < 0 || order > 30)
    return EngineBadOrder;
  if (!specSize || !initSize || !workSize)
    return EngineNullPointer;
  if (!ValidFlag(flag))
    return EngineBadScalingFlag;
  if (order > largestOrder)
    return EngineBadOrder;
  const int32_t n = int32_t(1) << order;
  // Large orders take the slot's own sizes. The record adds the permutation table and the header
  // allowance. The set-up memory adds n + 32 plus 32 for aligning. The work buffer adds 32 for
  // aligning, but only when one is needed at all.
  if (order > copy.largeOrder) {
    int32_t spec, init, work;
    copy.largeSize(order, &spec, &init, &work);
    *specSize = spec + Trunc32(n + 35) + headerAllowance;
    *initSize = init + Trunc32(n + 35) + 32;
    *workSize = work > 0 ? work + 32 : 0;
    return EngineOk;
  }
  // Orders 0 .. 5 need only the header plus 32 bytes to align it. From order 6 the record is 9 n +
  // 192 bytes (768 for n = 64), set-up memory is asked only when the order exceeds the static sine
  // table, and work space only for SIMD copies.
  if (order < firstTabledOrder) {
    *specSize = headerSize + 32;
    *initSize = 0;
    *workSize = 0;
    return EngineOk;
  }
  *specSize = 9 * n + 192;
  *initSize = order > FftStaticSineOrder ? n + 64 : 0;
  *workSize = copy.simd ? 8 * n + 32 : 0;
  return EngineOk;
}

int32_t Init(const FftLevelCopy & copy, FftCplxSpec ** result, int32_t order, int32_t flag,
             int32_t hint, uint8_t * specMem, uint8_t * initMem)
{
  if (!result)
    return EngineNullPointer;
  if (order < 0 || order > largestOrder)
    return EngineBadOrder;
  if (!specMem)
    return EngineNullPointer;
  // The record begins at specMem moved up to the next multiple of 32, a move GetSize's extra 32
  // bytes cover.
  FftCplxSpec * spec = Align32<FftCplxSpec>(specMem);
  // Zeroing first leaves every field a flag case does not set at 0, including id. Because id is
  // written only after the flag is accepted, a refused flag leaves a record Forward rejects with
  // EngineBadTag.
  copy.zero(reinterpret_cast<uint8_t *>(spec), headerSize);
  spec->order = order;
  spec->hint = hint;
  const int32_t n = int32_t(1) << order;
  // Computed in long double and rounded once: 1/64 = 0.015625 for order 6.
  const float reciprocal = static_cast<float>(1.0L / n);
  switch (flag) {
    case 1:
      spec->forwardScaled = 1;
      spec->scaleFactor = reciprocal;
      break;
    case 2:
      spec->inverseScaled = 1;
      spec->scaleFactor = reciprocal;
      break;
    case 4:
      spec->forwardScaled = 1;
      spec->inverseScaled = 1;
      // Both directions multiply by 1/sqrt(n), 0.125 for n = 64, so a forward then inverse run
      // still scales by 1/n in all.
      spec->scaleFactor = static_cast<float>(1.0L / sqrtl(static_cast<long double>(n)));
      break;
    case 8:
      break;
    default:
      return EngineBadScalingFlag;
  }
  spec->id = FftCplxSpecId;
  if (order >= firstTabledOrder) {
    const float * sine = FftStaticSineTable;
    int32_t sineOrder = FftStaticSineOrder;
    float * sineEnd = nullptr;
    // Orders beyond the static sine table build their own into initMem, aligned to 32. sineEnd
    // marks the built table's end for the large-order set-up and stays null otherwise.
    if (order > FftStaticSineOrder) {
      if (!initMem)
        return EngineNullPointer;
      float * built = Align32<float>(initMem);
      sineEnd = FftBuildSineTable_Generic(order, built);
      sine = built;
      sineOrder = order;
    }
    // The permutation table follows the header directly, without further alignment.
    int32_t * perm = reinterpret_cast<int32_t *>(reinterpret_cast<uint8_t *>(spec) + headerSize);
    spec->permTable = perm;
    if (order > copy.largeOrder) {
      // Large orders build no twiddle table here. The slot's own set-up fills the area after the
      // permutation table's n + 32 bytes, aligned to 32.
      uint8_t * area = Align32<uint8_t>(reinterpret_cast<uint8_t *>(perm) + Trunc32(n + 35));
      copy.largeInit(spec, order, sine, sineOrder, area, reinterpret_cast<uint8_t *>(sineEnd));
      *result = spec;
      return EngineOk;
    }
    // buildPerm returns where the permutation table ends, and the twiddle table is laid from
    // there.
    float * twiddle = reinterpret_cast<float *>(copy.buildPerm(order, perm));
    spec->twiddleTable = twiddle;
    copy.buildTwiddle(order, sine, sineOrder, twiddle);
    // Stored without GetSize's 32 aligning bytes. For orders 0 .. 5 the field stays 0 from the
    // zeroing.
    spec->workSize = copy.simd ? 8 * n : 0;
  }
  *result = spec;
  return EngineOk;
}

int32_t Forward(const FftLevelCopy & copy, const FftOrderTable & small, const float * src, float * dst,
                const FftCplxSpec * spec, uint8_t * work)
{
  if (!spec)
    return EngineNullPointer;
  if (spec->id != FftCplxSpecId)
    return EngineBadTag;
  if (!src || !dst)
    return EngineNullPointer;
  // Orders 0 .. 5 call the per-order kernels directly and never touch work, so nothing is
  // allocated for them.
  if (spec->order < firstTabledOrder) {
    if (spec->forwardScaled)
      small.scaled[FftDirectionForward][1][spec->order](src, dst, spec->scaleFactor);
    else
      small.plain[FftDirectionForward][1][spec->order](src, dst);
    return EngineOk;
  }
  void * allocated;
  // allocated is what SignalFree_Generic releases after the transform. A zero workSize is no
  // failure even when no buffer comes back.
  float * buffer = FftWorkBuffer(work, spec->workSize, &allocated);
  if (spec->workSize > 0 && !buffer)
    return EngineOutOfMemory;
  FftComplexSpecTransform(copy, spec, src, dst, spec->order, buffer, FftDirectionForward,
                          spec->forwardScaled != 0);
  SignalFree_Generic(allocated);
  return EngineOk;
}

} // namespace

// Each slot gets three C entry points binding GetSize, Init and Forward to that slot's level copy
// and order table. The unnamed hint argument of GetSize does not enter the sizes.
#define FFT_CPLX_SPEC_COPY(suffix, slot) \
  int32_t FftCplxGetSize_##suffix(int32_t order, int32_t flag, int32_t, int32_t * specSize, \
                                  int32_t * initSize, int32_t * workSize) \
  { \
    return GetSize(FftLevelCopyOf(slot), order, flag, specSize, initSize, workSize); \
  } \
  int32_t FftCplxInit_##suffix(FftCplxSpec ** spec, int32_t order, int32_t flag, int32_t hint, \
                               uint8_t * specMem, uint8_t * initMem) \
  { \
    return Init(FftLevelCopyOf(slot), spec, order, flag, hint, specMem, initMem); \
  } \
  int32_t FftCplxForward_##suffix(const float * src, float * dst, const FftCplxSpec * spec, \
                                  uint8_t * work) \
  { \
    return Forward(FftLevelCopyOf(slot), FftOrderTableOf(slot), src, dst, spec, work); \
  }

extern "C" {
FFT_CPLX_SPEC_COPY(Generic, CpuSlotGeneric)
FFT_CPLX_SPEC_COPY(Sse2, CpuSlotSse2)
FFT_CPLX_SPEC_COPY(Sse3, CpuSlotSse3)
FFT_CPLX_SPEC_COPY(Ssse3, CpuSlotSsse3)
FFT_CPLX_SPEC_COPY(Sse41, CpuSlotSse41)
FFT_CPLX_SPEC_COPY(Avx, CpuSlotAvx)
}
