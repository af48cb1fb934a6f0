/*
 * Expands block_extrema.def with ENGINE_DEFINE_KERNEL to define these kernels' shared entries.
 */
#include "codec-engine/g729/block_extrema/block_extrema.h"

extern "C" {
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/g729/block_extrema/block_extrema.def"
}
