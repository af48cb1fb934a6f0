#include "codec-engine/g729/high_rate_search/high_rate_search.h"

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/g729/high_rate_search/high_rate_search.def"

#define G729_HIGH_RATE_OTHER_NAMES(slot)                                                                       \
  void G729AcelpSearchHighRateEnd_##slot(const float * h, const float * sign, const float * negsign,          \
                                         float * hcopy, float * hneg, float * half, float * cross)            \
  {                                                                                                          \
    G729AcelpSearchHighRateSetup_##slot(h, sign, negsign, hcopy, hneg, half, cross);                         \
  }                                                                                                          \
  void G729AcelpSearchHighRateCorr_##slot(const float * h, float * half, float * cross)                       \
  {                                                                                                          \
    G729AcelpSearchHighRateCorrMatrix_##slot(h, half, cross);                                                \
  }
G729_HIGH_RATE_OTHER_NAMES(Generic)
G729_HIGH_RATE_OTHER_NAMES(Sse2)
G729_HIGH_RATE_OTHER_NAMES(Sse3)
G729_HIGH_RATE_OTHER_NAMES(Ssse3)
G729_HIGH_RATE_OTHER_NAMES(Sse41)
G729_HIGH_RATE_OTHER_NAMES(Avx)
#undef G729_HIGH_RATE_OTHER_NAMES
}
