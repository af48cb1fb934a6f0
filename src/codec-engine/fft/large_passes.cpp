/*
 * Emits the definitions listed in large_passes.def through ENGINE_DEFINE_KERNEL, and gives five
 * SIMD suffixes a CopyU8 that tests the pointers first, then lengths of zero or less, before the
 * suffix's byte-copy core runs.
 */
#include "codec-engine/fft/large_passes.h"

#include "codec-engine/core/status.h"
#include "codec-engine/vector/memory/memory_cores.h"

extern "C" {
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/fft/large_passes.def"
}

#define FFT_COPY_U8(suffix) \
  int32_t CopyU8_##suffix(const uint8_t * src, uint8_t * dst, int32_t len) \
  { \
    if (!src || !dst) \
      return EngineNullPointer; \
    if (len <= 0) \
      return EngineBadLength; \
    CopyBytesCore_##suffix(src, dst, len); \
    return EngineOk; \
  }

extern "C" {
FFT_COPY_U8(Sse2)
FFT_COPY_U8(Sse3)
FFT_COPY_U8(Ssse3)
FFT_COPY_U8(Sse41)
FFT_COPY_U8(Avx)
}
