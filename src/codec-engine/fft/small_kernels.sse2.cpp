// The SIMD copies of the small-order kernels, slots 1 to 5: scalar
// single-precision code, every operation rounded, so that all five copies
// give the same bits.
#include "codec-engine/fft/small_kernels.h"

#include <string.h>

namespace engine::ENGINE_LEVEL {
namespace {
#include "codec-engine/fft/small_kernels_body.inc"
} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {
#define SK_OWN(copy) ENGINE_NOT(ENGINE_IS_SAME(copy, Generic))
#define SMALL_KERNEL SK_DEFINE
#include "codec-engine/fft/small_kernels.def"
}
