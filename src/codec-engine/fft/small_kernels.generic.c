// The generic copies of the small-order kernels.
#include "codec-engine/fft/small_kernels.h"

#include <string.h>

#include "codec-engine/fft/small_kernels_body.inc"

#define SK_OWN(copy) ENGINE_IS_SAME(copy, Generic)
#define SMALL_KERNEL SK_DEFINE
#include "codec-engine/fft/small_kernels.def"
