/*
 * Wraps each processor level's float real transform in an integer interface. Forward widens N
 * 16-bit samples to float, runs the float transform in place and narrows the results to 32 bits,
 * rounded and scaled by 2^-scale. Inverse widens Re0 .. Re(N/2) to float and narrows the samples
 * back to 16 bits. GetSize and Init must run first: GetSize adds the record, alignment slack and
 * room for N + 2 floats to the float sizes, and Init puts the record at a 32-byte boundary with
 * the float specification behind it. Each call uses the caller's work buffer or allocates one and
 * frees it before returning.
 */
#include "codec-engine/echo/int_fft/int_fft.h"

#include "codec-engine/echo/int_fft/int_conversions.h"
#include "codec-engine/echo/samples/scaled_conversions.h"
#include "codec-engine/primitives/conversions.h"
#include "codec-engine/primitives/memory.h"
#include "codec-engine/realfft/real_ccs.h"
#include "codec-engine/realfft/signal_memory.h"

#include <string.h>

namespace {

// What one copy of the integer transform is made of: the float transform
// and the conversions of its level.
struct Level
{
  // The float transform of the level: its size query, its initialisation and its CCS transforms in
  // both directions.
  int32_t (*getSize)(int32_t, int32_t, int32_t, int32_t *, int32_t *, int32_t *);
  int32_t (*init)(FftRealSpec **, int32_t, int32_t, int32_t, void *, void *);
  int32_t (*forwardCcs)(const float *, float *, const FftRealSpec *, uint8_t *);
  int32_t (*inverseCcs)(const float *, float *, const FftRealSpec *, uint8_t *);
  // The conversions of the same level: widening to float, and narrowing with a rounding mode and a
  // 2^-scale factor as the last two arguments.
  int32_t (*i16ToF32)(const int16_t *, float *, int32_t);
  int32_t (*f32ToI16)(const float *, int16_t *, int32_t, int32_t, int32_t);
  int32_t (*i32ToF32)(const int32_t *, float *, int32_t);
  int32_t (*f32ToI32)(const float *, int32_t *, int32_t, int32_t, int32_t);
  // Clears a byte range; Init uses it to zero the record before filling it.
  int32_t (*zero)(uint8_t *, int32_t);
};

// The rounding mode passed to both narrowing conversions, in Forward and in Inverse.
constexpr int32_t roundToNearest = 1;

template <class T>
T * Align32(void * p)
{
  // Rounds p up to the next multiple of 32, a move of 0 to 31 bytes; for example 0x1001 becomes
  // 0x1020. Every size that is later aligned this way gets 32 extra bytes in GetSize or Buffer.
  return reinterpret_cast<T *>((reinterpret_cast<uintptr_t>(p) + 31) & ~uintptr_t(31));
}

bool ValidFlag(int32_t flag)
{
  // Any value other than these four flags makes GetSize fail with EngineBadScalingFlag.
  return flag == FftScaleForward || flag == FftScaleInverse || flag == FftScaleSqrt || flag == FftScaleNone;
}

int32_t GetSize(const Level & level, int32_t order, int32_t flag, int32_t hint, int32_t * specSize,
                int32_t * initSize, int32_t * workSize)
{
  (void)hint;
  // The order is checked before any pointer, so a bad order with null outputs still reports
  // EngineBadOrder.
  if (order < 0 || order > 30)
    return EngineBadOrder;
  if (!specSize || !initSize || !workSize)
    return EngineNullPointer;
  if (!ValidFlag(flag))
    return EngineBadScalingFlag;
  // hint is not passed on; the float query always gets 0. If that query fails, its status is
  // returned and the outputs keep whatever it wrote.
  const int32_t status = level.getSize(order, flag, 0, specSize, initSize, workSize);
  if (status != EngineOk)
    return status;
  *workSize += 4 * (int32_t(1) << order) + 8;
  *specSize += 64;
  // The 32 bytes of slack go only to nonzero sizes, so a zero init or work size stays zero.
  if (*initSize != 0)
    *initSize += 32;
  if (*workSize != 0)
    *workSize += 32;
  return EngineOk;
}

int32_t Init(const Level & level, FftRealIntSpec ** result, int32_t order, int32_t flag, int32_t hint,
             uint8_t * specMem, uint8_t * initMem)
{
  if (!result)
    return EngineNullPointer;
  if (order < 0 || order > 30)
    return EngineBadOrder;
  if (!specMem)
    return EngineNullPointer;
  // specMem must hold specSize bytes from GetSize: up to 31 bytes of move, the record, then the
  // float specification.
  FftRealIntSpec * spec = Align32<FftRealIntSpec>(specMem);
  level.zero(reinterpret_cast<uint8_t *>(spec), int32_t(sizeof(FftRealIntSpec)));
  spec->tag = FftRealIntTag;
  spec->order = order;
  spec->hint = hint;
  spec->allocated = 0;
  // spec + 1 is the first byte after the record, where the float specification is built. initMem
  // goes to the float initialisation unchanged.
  int32_t status = level.init(&spec->floatSpec, order, flag, 0, spec + 1, initMem);
  if (status == EngineOk) {
    // Inverse and Forward rely on this total: the float buffer is preceded by N + 2 floats. Buffer
    // allocates it plus 32 bytes when the caller passes no buffer.
    spec->workSize = spec->floatSpec->workSize + 4 * (int32_t(1) << order) + 8;
    *result = spec;
  } else {
    // With the tag cleared, CheckTransform rejects this record with EngineBadTag. *result is not
    // written on failure.
    spec->tag = 0;
  }
  return status;
}

// The caller's buffer moved up to 32 bytes, or one of the transform's work
// size allocated into *allocated.
float * Buffer(uint8_t * buffer, const FftRealIntSpec * spec, void ** allocated)
{
  *allocated = nullptr;
  // A caller buffer must hold the work size plus 32 bytes, as GetSize reports, because it is moved
  // up to a 32-byte boundary first. In that case *allocated stays null.
  if (buffer)
    return Align32<float>(buffer);
  // Room for the float transform to move its own buffer up to 32 bytes.
  *allocated = SignalMalloc_Generic(spec->workSize + 32);
  // A null from the allocator becomes EngineOutOfMemory in Forward and Inverse.
  return static_cast<float *>(*allocated);
}

int32_t CheckTransform(const FftRealIntSpec * spec, const void * src, const void * dst)
{
  // Checks run in order: null record, wrong tag (which includes a failed Init), then null data.
  if (!spec)
    return EngineNullPointer;
  if (spec->tag != FftRealIntTag)
    return EngineBadTag;
  return !src || !dst ? EngineNullPointer : EngineOk;
}

// The float forward transform with Re(N/2) left in the second place.
int32_t ForwardPerm(const Level & level, const float * src, float * dst, const FftRealSpec * spec, uint8_t * buffer)
{
  const int32_t status = level.forwardCcs(src, dst, spec, buffer);
  // The CCS output holds Re(N/2) at index N. Index 1 holds Im0, which a real input makes zero, so
  // copying Re(N/2) there gives Perm order. For N = 8, dst[1] = dst[8]. Order 0 (N = 1) has no
  // such pair and is left alone.
  if (status == EngineOk && spec->order > 0)
    dst[1] = dst[int32_t(1) << spec->order];
  return status;
}

// The whole call runs in one float buffer. Perm order matters here because only the first N floats
// are narrowed: with Re(N/2) moved to index 1 it is converted, and the lines below move it to
// dst[n] and zero the imaginary parts at 1 and n + 1, giving CCS order in N + 2 values.
int32_t Forward(const Level & level, const int16_t * src, int32_t * dst, const FftRealIntSpec * spec,
                int32_t scale, uint8_t * buffer)
{
  int32_t status = CheckTransform(spec, src, dst);
  if (status != EngineOk)
    return status;
  void * allocated;
  float * data = Buffer(buffer, spec, &allocated);
  if (!data)
    return EngineOutOfMemory;
  const int32_t n = int32_t(1) << spec->order;
  level.i16ToF32(src, data, n);
  // The float transform writes N + 2 values; its own buffer follows them.
  status = ForwardPerm(level, data, data, spec->floatSpec, reinterpret_cast<uint8_t *>(data + n + 2));
  if (status == EngineOk) {
    level.f32ToI32(data, dst, n, roundToNearest, scale);
    // For order 0 there is no Nyquist value to move, but dst[1] is still zeroed, so dst needs two
    // values even then.
    if (n > 1) {
      dst[n] = dst[1];
      dst[n + 1] = 0;
    }
    dst[1] = 0;
  }
  // The buffer is released on success and on failure alike.
  SignalFree_Generic(allocated);
  return status;
}

// The CCS spectrum is widened in the same buffer and transformed back in place. Only the N time
// samples are narrowed to 16 bits with the 2^-scale factor.
int32_t Inverse(const Level & level, const int32_t * src, int16_t * dst, const FftRealIntSpec * spec,
                int32_t scale, uint8_t * buffer)
{
  int32_t status = CheckTransform(spec, src, dst);
  if (status != EngineOk)
    return status;
  void * allocated;
  float * data = Buffer(buffer, spec, &allocated);
  if (!data)
    return EngineOutOfMemory;
  const int32_t n = int32_t(1) << spec->order;
  // N + 1 values cover Re0 up to Re(N/2) at index N. Im(N/2) is not read from src; it is set to 0
  // instead, so src needs only N + 1 readable values.
  level.i32ToF32(src, data, n + 1);
  data[n + 1] = 0.0f;
  status = level.inverseCcs(data, data, spec->floatSpec, reinterpret_cast<uint8_t *>(data + n + 2));
  if (status == EngineOk)
    level.f32ToI16(data, dst, n, roundToNearest, scale);
  SignalFree_Generic(allocated);
  return status;
}

// Fills one Level with the float transform and conversions of the given suffix, in the field order
// of Level.
#define INT_FFT_LEVEL(suffix) \
  { FftRealGetSize_##suffix, FftRealInit_##suffix, FftRealForwardCcs_##suffix, FftRealInverseCcs_##suffix, \
    ConvertI16ToF32_##suffix, ConvertF32ToI16Scale_##suffix, ConvertI32ToF32_##suffix, \
    ConvertF32ToI32Scale_##suffix, ZeroU8_##suffix }

// A level's position here is its slot, 0 for Generic up to 5 for Avx. The slot numbers in
// INT_FFT_COPY below must match these positions.
const Level levels[6] = {
  INT_FFT_LEVEL(Generic), INT_FFT_LEVEL(Sse2), INT_FFT_LEVEL(Sse3),
  INT_FFT_LEVEL(Ssse3), INT_FFT_LEVEL(Sse41), INT_FFT_LEVEL(Avx),
};

} // namespace

// Defines the five exported entry points of one slot; each forwards to the shared body with
// levels[slot].
#define INT_FFT_COPY(suffix, slot) \
  int32_t FftRealIntGetSize_##suffix(int32_t order, int32_t flag, int32_t hint, int32_t * specSize, \
                                     int32_t * initSize, int32_t * workSize) \
  { \
    return GetSize(levels[slot], order, flag, hint, specSize, initSize, workSize); \
  } \
  int32_t FftRealIntInit_##suffix(FftRealIntSpec ** spec, int32_t order, int32_t flag, int32_t hint, \
                                  uint8_t * specMem, uint8_t * initMem) \
  { \
    return Init(levels[slot], spec, order, flag, hint, specMem, initMem); \
  } \
  int32_t FftRealIntForwardCcs_##suffix(const int16_t * src, int32_t * dst, const FftRealIntSpec * spec, \
                                        int32_t scale, uint8_t * buffer) \
  { \
    return Forward(levels[slot], src, dst, spec, scale, buffer); \
  } \
  int32_t FftRealIntInverseCcs_##suffix(const int32_t * src, int16_t * dst, const FftRealIntSpec * spec, \
                                        int32_t scale, uint8_t * buffer) \
  { \
    return Inverse(levels[slot], src, dst, spec, scale, buffer); \
  } \
  int32_t FftRealForwardPerm_##suffix(const float * src, float * dst, const FftRealSpec * spec, uint8_t * buffer) \
  { \
    return ForwardPerm(levels[slot], src, dst, spec, buffer); \
  }

extern "C" {
INT_FFT_COPY(Generic, 0)
INT_FFT_COPY(Sse2, 1)
INT_FFT_COPY(Sse3, 2)
INT_FFT_COPY(Ssse3, 3)
INT_FFT_COPY(Sse41, 4)
INT_FFT_COPY(Avx, 5)
}

// Returns the four integer entry points of a slot, in the same order as levels. slot must be 0 ..
// 5 because it indexes the array directly; the Perm forward transform is not part of the record.
const FftRealIntCopy & FftRealIntCopyOf(int32_t slot)
{
  static const FftRealIntCopy copies[6] = {
#define INT_FFT_ENTRIES(suffix) \
  { FftRealIntGetSize_##suffix, FftRealIntInit_##suffix, FftRealIntForwardCcs_##suffix, FftRealIntInverseCcs_##suffix }
    INT_FFT_ENTRIES(Generic), INT_FFT_ENTRIES(Sse2), INT_FFT_ENTRIES(Sse3),
    INT_FFT_ENTRIES(Ssse3), INT_FFT_ENTRIES(Sse41), INT_FFT_ENTRIES(Avx),
#undef INT_FFT_ENTRIES
  };
  return copies[slot];
}
