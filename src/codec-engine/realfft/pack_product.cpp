/*
 * Defines the kernels of pack_product.def and five SIMD FlipF32 entries, which refuse a null
 * pointer, then a length below 1, before the slot's core reverses the vector.
 */
#include "codec-engine/realfft/pack_product.h"

#include "codec-engine/core/status.h"

extern "C" {
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/realfft/pack_product.def"
}

// The SIMD entries differ only in their slot's core.
#define FLIP_COPY(suffix) \
  int32_t FlipF32_##suffix(float * data, int32_t len) \
  { \
    if (!data) \
      return EngineNullPointer; \
    if (len < 1) \
      return EngineBadLength; \
    FlipF32Core_##suffix(data, len); \
    return EngineOk; \
  }

extern "C" {
FLIP_COPY(Sse2)
FLIP_COPY(Sse3)
FLIP_COPY(Ssse3)
FLIP_COPY(Sse41)
FLIP_COPY(Avx)
}
