/*
 * Defines the fixed-point echo kernels' entries from the shared kernel list.
 */
#include "codec-engine/echo/fixed_kernels/fixed_kernels.h"

extern "C" {
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/echo/fixed_kernels/fixed_kernels.def"
}
