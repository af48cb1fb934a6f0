/*
 * Emits the summation kernel definitions with C linkage from the shared kernel list.
 */
#include "codec-engine/vector/reductions/sums.h"

extern "C" {
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/vector/reductions/sums.def"
}
