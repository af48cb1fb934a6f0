/*
 * Sizes, builds and releases real-transform specifications for six processor slots; a macro binds
 * GetSize, Init and InitAlloc to each slot's SpecCopy of thresholds and table builders. GetSize
 * and Init branch the same way on order. Orders up to lastOrderWithoutTables get a bare header.
 * Higher orders get the half-length tables (none, bit reversal and twiddles, or the large-order
 * set-up) and then the forward and inverse recombine tables, each builder answering where the next
 * table starts. The init buffer carries a full-order sine table and is needed only during Init.
 */
#include "codec-engine/realfft/real_spec.h"

#include "codec-engine/core/status.h"
#include "codec-engine/primitives/memory.h"
#include "codec-engine/realfft/large_setup.h"
#include "codec-engine/realfft/signal_memory.h"
#include "codec-engine/realfft/sine_table.h"
#include "codec-engine/realfft/transform_tables.h"

#include <math.h>
#include <stdint.h>

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#include "codec-engine/realfft/real_spec.def"
}

namespace {

// What the copies of one processor slot build with, and their thresholds.
struct SpecCopy
{
  int32_t lastOrderWithoutTables;   // and without any buffer
  int32_t blockOrder;               // the largest half order without the
                                    // large-order set-up
  bool workBuffer;                  // the transforms need 8M bytes of work
  int32_t (*zero)(uint8_t * dst, int32_t len);
  float * (*buildSine)(int32_t order, float * dst);
  int32_t * (*buildPerm)(int32_t order, int32_t * dst);
  float * (*buildTwiddle)(int32_t order, const float * sine, int32_t sineOrder, float * dst);
  float * (*buildRecombine)(int32_t order, const float * sine, int32_t sineOrder, float * dst);
  float * (*buildRecombineInv)(int32_t order, const float * sine, int32_t sineOrder, float * dst);
  void (*largeSize)(int32_t order, int32_t * specBytes, int32_t * initBytes, int32_t * workBytes);
  uint8_t * (*largeInit)(FftRealSpec * spec, int32_t order, const float * sine, int32_t sineOrder,
                         uint8_t * area, uint8_t * initArea);
};

// The half orders from which the complex step has bit-reversal and twiddle
// tables (below it runs as a small kernel).
constexpr int32_t firstTabledHalfOrder = 6;
// The largest order whose sine table is the static one.
constexpr int32_t lastStaticSineOrder = FftStaticSineOrder;
// Orders 28 .. 30 pass GetSize's first range test and are refused only after the pointer and flag
// checks, so those statuses come first for them.
constexpr int32_t largestOrder = 27;

// Rounds down to a multiple of 32, so for x a multiple of 32, Trunc32(x + 35) is x + 32 (m = 128
// gives 160) and Trunc32(x + 31) is x.
int32_t Trunc32(int32_t bytes)
{
  return bytes & ~31;
}

template <class T>
T * Align32(void * p)
{
  // Rounds an address up to the next multiple of 32, at most 31 bytes further (4100 becomes 4128);
  // an aligned address stays.
  return reinterpret_cast<T *>((reinterpret_cast<uintptr_t>(p) + 31) & ~static_cast<uintptr_t>(31));
}

// The header and the room to move a block up to a multiple of 32: 116 bytes
// for a specification without tables, 128 in front of its tables (32-bit
// pointers).
constexpr int32_t headerSize = static_cast<int32_t>(sizeof(FftRealSpec));
static_assert(sizeof(void *) != 4 || headerSize == 84, "the 32-bit header is 21 words");
constexpr int32_t bareSpecSize = headerSize + 32;
constexpr int32_t headerAllowance = ((headerSize + 31) & ~31) + 32;

bool ValidFlag(int32_t flag)
{
  return flag == FftScaleForward || flag == FftScaleInverse || flag == FftScaleSqrt ||
         flag == FftScaleNone;
}

int32_t GetSize(const SpecCopy & copy, int32_t order, int32_t flag, int32_t * specSize,
                int32_t * initSize, int32_t * workBufSize)
{
  if (order < 0 || order > 30)
    return EngineBadOrder;
  if (!specSize || !initSize || !workBufSize)
    return EngineNullPointer;
  if (!ValidFlag(flag))
    return EngineBadScalingFlag;
  if (order > largestOrder)
    return EngineBadOrder;
  if (order <= copy.lastOrderWithoutTables) {
    *specSize = bareSpecSize;
    *initSize = 0;
    *workBufSize = 0;
    return EngineOk;
  }
  const int32_t n = int32_t(1) << order;
  const int32_t m = n / 2;
  // Half orders below firstTabledHalfOrder keep all three at zero, because their complex step is a
  // small kernel with no tables.
  int32_t halfTables = 0, largeInit = 0, work = 0;
  // Above the block order, the large set-up sizes the half order's tables and scratch; the
  // Trunc32(m + 35) added here is the permTable that Init places in front of the large area.
  if (order - 1 > copy.blockOrder) {
    copy.largeSize(order - 1, &halfTables, &largeInit, &work);
    halfTables += Trunc32(m + 35);
  } else if (order - 1 >= firstTabledHalfOrder) {
    halfTables = Trunc32(8 * m + 39) + Trunc32(m + 35);
    work = copy.workBuffer ? 8 * m : 0;
  }
  *specSize = halfTables + 2 * Trunc32(2 * n + 31) + headerAllowance;
  *initSize = order > lastStaticSineOrder ? largeInit + Trunc32(n + 35) + 32 : 0;
  *workBufSize = work > 0 ? work + 32 : 0;
  return EngineOk;
}

int32_t Init(const SpecCopy & copy, FftRealSpec ** result, int32_t order, int32_t flag,
             int32_t hint, void * specMem, void * initMem)
{
  if (!result)
    return EngineNullPointer;
  if (order < 0 || order > largestOrder)
    return EngineBadOrder;
  if (!specMem)
    return EngineNullPointer;

  FftRealSpec * spec = Align32<FftRealSpec>(specMem);
  // Clearing the header leaves every table pointer null, the scaling flags and workSize zero, and
  // scaleFactor 0 for FftScaleNone.
  copy.zero(reinterpret_cast<uint8_t *>(spec), headerSize);
  spec->order = order;
  spec->hint = hint;
  // 1/N is a power of two, so it is exact in float for every order up to 27.
  const float reciprocal = 1.0f / static_cast<float>(int32_t(1) << order);
  switch (flag) {
    case FftScaleForward:
      spec->forwardScaled = 1;
      spec->scaleFactor = reciprocal;
      break;
    case FftScaleInverse:
      spec->inverseScaled = 1;
      spec->scaleFactor = reciprocal;
      break;
    case FftScaleSqrt: {
      spec->forwardScaled = 1;
      spec->inverseScaled = 1;
      // The root is taken in double and rounded to float once; order 8 gives exactly 1/16, while
      // odd orders give an inexact factor.
      const double root = sqrt(static_cast<double>(int32_t(1) << order));
      spec->scaleFactor = static_cast<float>(1.0 / root);
      break;
    }
    case FftScaleNone:
      break;
    // A refused flag is found only after the header was cleared and order written, so specMem has
    // changed but id is not FftRealSpecId.
    default:
      return EngineBadScalingFlag;
  }

  // id becomes valid only once the tables stand: a refusal below leaves a
  // block that no operation takes for a specification.
  if (order > copy.lastOrderWithoutTables) {
    const float * sine = FftStaticSineTable;
    int32_t sineOrder = lastStaticSineOrder;
    uint8_t * largeScratch = nullptr;
    // Above the static table's order, a sine table of the full order is built in initMem, and the
    // end it returns becomes the large set-up's scratch.
    if (order > lastStaticSineOrder) {
      if (!initMem)
        return EngineNullPointer;
      float * built = Align32<float>(initMem);
      largeScratch = reinterpret_cast<uint8_t *>(copy.buildSine(order, built));
      sine = built;
      sineOrder = order;
    }
    const int32_t half = order - 1;
    void * next = reinterpret_cast<uint8_t *>(spec) + headerSize;
    if (half > copy.blockOrder) {
      spec->permTable = static_cast<int32_t *>(next);
      // The level tables start past the Trunc32(m + 35) bytes kept for permTable, the same amount
      // GetSize counts; largeInit fills the remaining table pointers and workSize.
      uint8_t * area = Align32<uint8_t>(static_cast<uint8_t *>(next) + Trunc32((int32_t(1) << half) + 35));
      next = copy.largeInit(spec, half, sine, sineOrder, area, largeScratch);
    } else if (half >= firstTabledHalfOrder) {
      int32_t * perm = static_cast<int32_t *>(next);
      spec->permTable = perm;
      float * twiddle = reinterpret_cast<float *>(copy.buildPerm(half, perm));
      spec->twiddleTable = twiddle;
      next = copy.buildTwiddle(half, sine, sineOrder, twiddle);
      // 8 m bytes, as in GetSize; half orders below 6 skip both branches and leave permTable,
      // twiddleTable and workSize zero.
      spec->workSize = copy.workBuffer ? 8 * (int32_t(1) << half) : 0;
    }
    float * forward = Align32<float>(next);
    spec->forwardRecombineTable = forward;
    // The forward builder's end is the start of the inverse table; both read the same sine table.
    float * inverse = copy.buildRecombine(order, sine, sineOrder, forward);
    spec->inverseRecombineTable = inverse;
    copy.buildRecombineInv(order, sine, sineOrder, inverse);
  }
  spec->id = FftRealSpecId;
  *result = spec;
  return EngineOk;
}

int32_t InitAlloc(const SpecCopy & copy, FftRealSpec ** result, int32_t order, int32_t flag,
                  int32_t hint)
{
  if (!result)
    return EngineNullPointer;
  int32_t specSize, initSize, workSize;
  int32_t status = GetSize(copy, order, flag, &specSize, &initSize, &workSize);
  if (status != EngineOk)
    return status;
  void * block = SignalMalloc_Generic(specSize);
  if (!block)
    return EngineOutOfMemory;
  void * init = 0;
  if (initSize > 0) {
    init = SignalMalloc_Generic(initSize);
    if (!init) {
      SignalFree_Generic(block);
      return EngineOutOfMemory;
    }
  }
  FftRealSpec * spec = 0;
  status = Init(copy, &spec, order, flag, hint, block, init);
  // The init buffer is released whatever Init answered, since only the sine table built during
  // Init lives there.
  SignalFree_Generic(init);
  if (status != EngineOk) {
    SignalFree_Generic(block);
    return status;
  }
  // owned = 1 is what makes FftRealFree release the block.
  spec->owned = 1;
  *result = spec;
  return EngineOk;
}

} // namespace

#define FFT_REAL_SPEC_COPY(suffix, withoutTables, block, work, perm, twiddle, recombine, inverse) \
  static const SpecCopy copy##suffix = { \
    withoutTables, block, work, ZeroU8_##suffix, FftBuildSineTable_##suffix, perm, twiddle, \
    recombine, inverse, FftLargeSpecSize_##suffix, FftLargeInit_##suffix }; \
  int32_t FftRealGetSize_##suffix(int32_t order, int32_t flag, int32_t, int32_t * specSize, \
                                  int32_t * initSize, int32_t * workBufSize) \
  { \
    return GetSize(copy##suffix, order, flag, specSize, initSize, workBufSize); \
  } \
  int32_t FftRealInit_##suffix(FftRealSpec ** spec, int32_t order, int32_t flag, int32_t hint, \
                               void * specMem, void * initMem) \
  { \
    return Init(copy##suffix, spec, order, flag, hint, specMem, initMem); \
  } \
  int32_t FftRealInitAlloc_##suffix(FftRealSpec ** spec, int32_t order, int32_t flag, \
                                    int32_t hint) \
  { \
    return InitAlloc(copy##suffix, spec, order, flag, hint); \
  }

extern "C" {

// The generic copy keeps whole-order kernels up to order 5 and plain half transforms up to block
// order 10, with no work buffer; the SIMD copies share several builders across slots.
FFT_REAL_SPEC_COPY(Generic, 5, 10, false, FftBuildSwapTable_Generic,
                   FftBuildTwiddleTable_Generic, FftBuildRecombineTable_Generic,
                   FftBuildRecombineInvTable_Generic)
FFT_REAL_SPEC_COPY(Sse2, 4, 15, true, FftBuildBitRevTable_Sse2, FftBuildTwiddleTable_Sse2,
                   FftBuildRecombineTable_Sse2, FftBuildRecombineInvTable_Sse2)
FFT_REAL_SPEC_COPY(Sse3, 4, 16, true, FftBuildBitRevTable_Sse2, FftBuildTwiddleTable_Sse3,
                   FftBuildRecombineTable_Sse3, FftBuildRecombineInvTable_Sse3)
FFT_REAL_SPEC_COPY(Ssse3, 4, 17, true, FftBuildBitRevTable_Ssse3, FftBuildTwiddleTable_Ssse3,
                   FftBuildRecombineTable_Ssse3, FftBuildRecombineInvTable_Ssse3)
FFT_REAL_SPEC_COPY(Sse41, 4, 17, true, FftBuildBitRevTable_Ssse3, FftBuildTwiddleTable_Sse41,
                   FftBuildRecombineTable_Sse41, FftBuildRecombineInvTable_Ssse3)
FFT_REAL_SPEC_COPY(Avx, 4, 17, true, FftBuildBitRevTable_Ssse3, FftBuildTwiddleTable_Sse41,
                   FftBuildRecombineTable_Avx, FftBuildRecombineInvTable_Ssse3)

int32_t FftRealGetBufSize(const FftRealSpec * spec, int32_t * size)
{
  if (!spec || !size)
    return EngineNullPointer;
  if (spec->id != FftRealSpecId)
    return EngineBadTag;
  *size = spec->workSize > 0 ? spec->workSize + 32 : 0;
  return EngineOk;
}

int32_t FftRealFree(FftRealSpec * spec)
{
  if (!spec)
    return EngineNullPointer;
  if (spec->id != FftRealSpecId)
    return EngineBadTag;
  // id is cleared for every spec, so a caller-owned block passed again answers EngineBadTag; only
  // blocks with owned = 1 are released.
  spec->id = 0;
  if (spec->owned == 1)
    SignalFree_Generic(spec);
  return EngineOk;
}

}
