/*
 * Real forward and inverse transforms for six processor slots, each entry being Forward or Inverse
 * bound to a slot and a layout converter. Orders up to the slot's real-kernel limit run one
 * straight-line real kernel; larger ones read the samples as m = n/2 complex values, run the
 * half-length complex transform and split or merge its spectrum with the spec's recombine tables.
 * The converter turns the ends-first order of kernels and recombine into CCS or Pack after a
 * forward transform, and back before an inverse one.
 */
#include "codec-engine/realfft/real_ccs.h"

#include "codec-engine/fft/level_copies.h"
#include "codec-engine/fft/small_kernels.h"
#include "codec-engine/realfft/recombine.h"
#include "codec-engine/realfft/signal_memory.h"

#include <string.h>

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#include "codec-engine/realfft/real_ccs.def"
}

namespace {

// The half order from which the complex step has tables; below it the
// step is a straight-line kernel.
constexpr int32_t firstTabledHalfOrder = 6;

// The largest order that a real kernel transforms whole: the SIMD copies
// take 32 points through the 16-point complex kernel.
int32_t LastRealKernelOrder(int32_t slot)
{
  // Generic copies handle up to 32 points in one real kernel; SIMD copies up to 16.
  return slot == CpuSlotGeneric ? 5 : 4;
}

enum
{
  RealRow = 0,
  ComplexRow = 1
};

void RunSmall(const FftOrderTable & table, int32_t direction, int32_t row, int32_t order, bool scaled,
              float factor, const float * src, float * dst)
{
  if (scaled)
    table.scaled[direction][row][order](src, dst, factor);
  else
    table.plain[direction][row][order](src, dst);
}

// The half-length complex transform: a kernel below the tabled orders, else
// the slot's passes or large-order drivers and the scaling.
void HalfTransform(int32_t slot, const float * src, float * dst, const FftRealSpec * spec, float * buffer,
                   int32_t direction, bool scaled)
{
  const int32_t half = spec->order - 1;
  // Example: order 5 on a SIMD slot gives half 4 and the 16-point complex kernel; order 7 gives
  // half 6, the first half order with tables.
  if (half < firstTabledHalfOrder) {
    RunSmall(FftOrderTableOf(slot), direction, ComplexRow, half, scaled, spec->scaleFactor, src, dst);
    return;
  }
  FftComplexSpecTransform(FftLevelCopyOf(slot), spec, src, dst, half, buffer, direction, scaled);
}

struct RecombineCopy
{
  void (*forward)(float * data, int32_t m, int32_t direction, const float * table);
  void (*inverse)(const float * src, float * dst, int32_t m, int32_t direction,
                  const float * table);
};

// Rows are taken by slot number, so their order has to follow the CpuSlot values from Generic
// through Avx.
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

// The kernels' ends-first spectrum (X_0, X_(N/2), X_1, ...) and CCS (X_0, 0,
// X_1, ..., X_(N/2), 0) or Pack (X_0, X_1, ..., X_(N/2)) of n = 2^order
// points, in place or from src into dst.
void EndsFirstToCcs(float * data, int32_t n)
{
  // n = 1 has no separate X_(N/2), so only the zero imaginary part of X_0 is written; for larger
  // n, X_(N/2) moves to data[n] before data[1] is cleared.
  if (n > 1) {
    data[n] = data[1];
    data[n + 1] = 0.0f;
  }
  data[1] = 0.0f;
}

void EndsFirstToPack(float * data, int32_t n)
{
  // For n = 8, (x0, x4, r1, i1, r2, i2, r3, i3) becomes (x0, r1, i1, r2, i2, r3, i3, x4); n <= 2
  // is already in Pack order.
  if (n > 2) {
    const float last = data[1];
    memmove(data + 1, data + 2, (n - 2) * sizeof(float));
    data[n - 1] = last;
  }
}

void CcsToEndsFirst(const float * src, float * dst, int32_t n)
{
  // X_0 and X_(N/2) are read before any write, so src may be dst; the imaginary parts at src[1]
  // and src[n + 1], zero in CCS, are never read.
  const float first = src[0];
  if (n > 1) {
    const float last = src[n];
    memmove(dst + 2, src + 2, (n - 2) * sizeof(float));
    dst[1] = last;
  }
  dst[0] = first;
}

void PackToEndsFirst(const float * src, float * dst, int32_t n)
{
  const float first = src[0];
  if (n > 1) {
    // The shift up by one overwrites src[n - 1] when working in place, so X_(N/2) is saved first.
    const float last = src[n - 1];
    memmove(dst + 2, src + 1, (n - 2) * sizeof(float));
    dst[1] = last;
  }
  dst[0] = first;
}

int32_t Forward(int32_t slot, const float * src, float * dst, const FftRealSpec * spec, uint8_t * work,
                void (*layout)(float * data, int32_t n))
{
  const int32_t status = Check(src, dst, spec);
  if (status != EngineOk)
    return status;
  const int32_t n = int32_t(1) << spec->order, m = n / 2;
  if (spec->order <= LastRealKernelOrder(slot)) {
    RunSmall(FftOrderTableOf(slot), FftDirectionForward, RealRow, spec->order, spec->forwardScaled != 0,
             spec->scaleFactor, src, dst);
    layout(dst, n);
    return EngineOk;
  }
  void * allocated;
  // With workSize 0 a null buffer is no failure; any block allocated for the call is released at
  // the end.
  float * buffer = FftWorkBuffer(work, spec->workSize, &allocated);
  if (spec->workSize > 0 && !buffer)
    return EngineOutOfMemory;
  // The samples read as m complex values x[2l] + i x[2l+1].
  HalfTransform(slot, src, dst, spec, buffer, FftDirectionForward, spec->forwardScaled != 0);
  // Bin 0 of the half transform is E + iO, with E and O the sums of the even and odd samples; X_0
  // = E + O and X_(N/2) = E - O fill the first two floats of the ends-first layout.
  const float d0 = dst[0], d1 = dst[1];
  dst[0] = d0 + d1;
  dst[1] = d0 - d1;
  // The recombine step turns the rest of the half-length spectrum into bins 1 .. m - 1, using the
  // spec's forward table.
  recombineCopies[slot].forward(dst, m, 1, spec->forwardRecombineTable);
  layout(dst, n);
  SignalFree_Generic(allocated);
  return EngineOk;
}

// The spectrum goes into dst in the ends-first layout first; X_0 and X_(N/2)
// then become the half-length spectrum's first value.
int32_t Inverse(int32_t slot, const float * src, float * dst, const FftRealSpec * spec, uint8_t * work,
                void (*layout)(const float * src, float * dst, int32_t n))
{
  const int32_t status = Check(src, dst, spec);
  if (status != EngineOk)
    return status;
  const int32_t n = int32_t(1) << spec->order, m = n / 2;
  if (spec->order <= LastRealKernelOrder(slot)) {
    // Converting into dst first leaves src only read, so src may be dst.
    layout(src, dst, n);
    RunSmall(FftOrderTableOf(slot), FftDirectionInverse, RealRow, spec->order, spec->inverseScaled != 0,
             spec->scaleFactor, dst, dst);
    return EngineOk;
  }
  void * allocated;
  float * buffer = FftWorkBuffer(work, spec->workSize, &allocated);
  if (spec->workSize > 0 && !buffer)
    return EngineOutOfMemory;
  layout(src, dst, n);
  // X_0 and X_(N/2) are saved before the inverse recombine runs; their sum and difference rebuild
  // bin 0 of the half-length spectrum, reversing the split made after the forward half transform.
  const float first = dst[0], last = dst[1];
  recombineCopies[slot].inverse(dst, dst, m, -1, spec->inverseRecombineTable);
  dst[0] = first + last;
  dst[1] = first - last;
  HalfTransform(slot, dst, dst, spec, buffer, FftDirectionInverse, spec->inverseScaled != 0);
  SignalFree_Generic(allocated);
  return EngineOk;
}

} // namespace

#define FFT_REAL_CCS_COPY(suffix, slot) \
  int32_t FftRealForwardCcs_##suffix(const float * src, float * dst, const FftRealSpec * spec, \
                                     uint8_t * work) \
  { \
    return Forward(slot, src, dst, spec, work, EndsFirstToCcs); \
  } \
  int32_t FftRealInverseCcs_##suffix(const float * src, float * dst, const FftRealSpec * spec, \
                                     uint8_t * work) \
  { \
    return Inverse(slot, src, dst, spec, work, CcsToEndsFirst); \
  } \
  int32_t FftRealForwardPack_##suffix(const float * src, float * dst, const FftRealSpec * spec, \
                                      uint8_t * work) \
  { \
    return Forward(slot, src, dst, spec, work, EndsFirstToPack); \
  } \
  int32_t FftRealInversePack_##suffix(const float * src, float * dst, const FftRealSpec * spec, \
                                      uint8_t * work) \
  { \
    return Inverse(slot, src, dst, spec, work, PackToEndsFirst); \
  }

extern "C" {
FFT_REAL_CCS_COPY(Generic, CpuSlotGeneric)
FFT_REAL_CCS_COPY(Sse2, CpuSlotSse2)
FFT_REAL_CCS_COPY(Sse3, CpuSlotSse3)
FFT_REAL_CCS_COPY(Ssse3, CpuSlotSsse3)
FFT_REAL_CCS_COPY(Sse41, CpuSlotSse41)
FFT_REAL_CCS_COPY(Avx, CpuSlotAvx)
}
