/*
 * Defines every kernel named in lag_kernels.def with C linkage, by expanding each one through
 * ENGINE_DEFINE_KERNEL.
 */
#include "codec-engine/g723/lag_kernels.h"

extern "C" {
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/g723/lag_kernels.def"
}
