/*
 * Expands the kernel list with ENGINE_DEFINE_KERNEL, inside C linkage.
 */
#include "codec-engine/correlation/cross_correlation.h"

extern "C" {
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/correlation/cross_correlation.def"
}
