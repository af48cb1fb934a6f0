#include "codec-engine/realfft/real_ccs.h"

#include "codec-engine/fft/level_copies.h"
#include "codec-engine/fft/small_orders.h"
#include "codec-engine/realfft/recombine.h"
#include "codec-engine/realfft/signal_memory.h"

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#include "codec-engine/realfft/real_ccs.def"
}

namespace {

// The half order from which the complex step has tables.
constexpr int32_t firstTabledHalfOrder = 6;

struct RecombineCopy
{
  void (*forward)(float * data, int32_t m, int32_t direction, const float * table);
  void (*inverse)(const float * src, float * dst, int32_t m, int32_t direction,
                  const float * table);
};

const RecombineCopy recombineCopies[6] = {
  { FftRealForwardRecombine_Generic, FftRealInverseRecombine_Generic },
  { FftRealForwardRecombine_Sse2, FftRealInverseRecombine_Sse2 },
  { FftRealForwardRecombine_Sse3, FftRealInverseRecombine_Sse3 },
  { FftRealForwardRecombine_Ssse3, FftRealInverseRecombine_Ssse3 },
  { FftRealForwardRecombine_Sse41, FftRealInverseRecombine_Sse41 },
  { FftRealForwardRecombine_Avx, FftRealInverseRecombine_Avx },
};

int32_t Check(const float * src, const float * dst, const FftRealSpec * spec)
{
  if (!spec)
    return EngineNullPointer;
  if (spec->id != FftRealSpecId)
    return EngineBadTag;
  return !src || !dst ? EngineNullPointer : EngineOk;
}

// Orders whose half-length transform has no tables run as direct sums.
bool Small(const FftRealSpec * spec)
{
  return spec->order - 1 < firstTabledHalfOrder;
}

int32_t Forward(int32_t slot, const float * src, float * dst, const FftRealSpec * spec,
                uint8_t * work)
{
  const int32_t status = Check(src, dst, spec);
  if (status != EngineOk)
    return status;
  if (Small(spec)) {
    FftSmallRealForward(src, dst, spec->order, spec->forwardScaled ? spec->scaleFactor : 1.0f);
    return EngineOk;
  }
  const FftLevelCopy & copy = FftLevelCopyOf(slot);
  void * allocated;
  float * buffer = FftWorkBuffer(work, spec->workSize, &allocated);
  if (spec->workSize > 0 && !buffer)
    return EngineOutOfMemory;
  const int32_t n = int32_t(1) << spec->order, m = n / 2;
  // The samples read as m complex values x[2l] + i x[2l+1].
  FftComplexPass(copy, src, dst, spec->order - 1, spec->permTable, spec->twiddleTable, buffer,
                 FftDirectionForward);
  if (spec->forwardScaled)
    copy.mulConst(spec->scaleFactor, dst, n);
  const float d0 = dst[0], d1 = dst[1];
  dst[0] = d0 + d1;
  dst[1] = d0 - d1;
  recombineCopies[slot].forward(dst, m, 1, spec->forwardRecombineTable);
  // Packed to CCS: the Nyquist bin moves behind the others.
  dst[n] = dst[1];
  dst[n + 1] = 0.0f;
  dst[1] = 0.0f;
  SignalFree_Generic(allocated);
  return EngineOk;
}

int32_t Inverse(int32_t slot, const float * src, float * dst, const FftRealSpec * spec,
                uint8_t * work)
{
  const int32_t status = Check(src, dst, spec);
  if (status != EngineOk)
    return status;
  if (Small(spec)) {
    FftSmallRealInverse(src, dst, spec->order, spec->inverseScaled ? spec->scaleFactor : 1.0f);
    return EngineOk;
  }
  const FftLevelCopy & copy = FftLevelCopyOf(slot);
  void * allocated;
  float * buffer = FftWorkBuffer(work, spec->workSize, &allocated);
  if (spec->workSize > 0 && !buffer)
    return EngineOutOfMemory;
  const int32_t n = int32_t(1) << spec->order, m = n / 2;
  const float first = src[0], last = src[n];
  recombineCopies[slot].inverse(src, dst, m, -1, spec->inverseRecombineTable);
  dst[0] = first + last;
  dst[1] = first - last;
  FftComplexPass(copy, dst, dst, spec->order - 1, spec->permTable, spec->twiddleTable, buffer,
                 FftDirectionInverse);
  if (spec->inverseScaled)
    copy.mulConst(spec->scaleFactor, dst, n);
  SignalFree_Generic(allocated);
  return EngineOk;
}

} // namespace

#define FFT_REAL_CCS_COPY(suffix, slot) \
  int32_t FftRealForwardCcs_##suffix(const float * src, float * dst, const FftRealSpec * spec, \
                                     uint8_t * work) \
  { \
    return Forward(slot, src, dst, spec, work); \
  } \
  int32_t FftRealInverseCcs_##suffix(const float * src, float * dst, const FftRealSpec * spec, \
                                     uint8_t * work) \
  { \
    return Inverse(slot, src, dst, spec, work); \
  }

extern "C" {
FFT_REAL_CCS_COPY(Generic, CpuSlotGeneric)
FFT_REAL_CCS_COPY(Sse2, CpuSlotSse2)
FFT_REAL_CCS_COPY(Sse3, CpuSlotSse3)
FFT_REAL_CCS_COPY(Ssse3, CpuSlotSsse3)
FFT_REAL_CCS_COPY(Sse41, CpuSlotSse41)
FFT_REAL_CCS_COPY(Avx, CpuSlotAvx)
}
