/*
 * Defines, with C linkage, every kernel listed in threshold_kernels.def through
 * ENGINE_DEFINE_KERNEL.
 */
#include "codec-engine/echo/threshold_kernels/threshold_kernels.h"

extern "C" {
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/echo/threshold_kernels/threshold_kernels.def"
}
