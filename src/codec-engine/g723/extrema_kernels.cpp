/*
 * Defines each kernel listed in extrema_kernels.def by expanding it with ENGINE_DEFINE_KERNEL.
 */
#include "codec-engine/g723/extrema_kernels.h"

extern "C" {
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/g723/extrema_kernels.def"
}
