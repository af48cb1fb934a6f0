/*
 * Expands auto_correlation.def again, now with ENGINE_DEFINE_KERNEL and C linkage, after the
 * header's declaring pass has undefined ENGINE_KERNEL.
 */
#include "codec-engine/vector/reductions/auto_correlation.h"

extern "C" {
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/vector/reductions/auto_correlation.def"
}
