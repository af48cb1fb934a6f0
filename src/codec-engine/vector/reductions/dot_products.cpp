/*
 * Expands dot_products.def again, now with ENGINE_DEFINE_KERNEL and C linkage, after the header's
 * declaring pass has undefined ENGINE_KERNEL.
 */
#include "codec-engine/vector/reductions/dot_products.h"

extern "C" {
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/vector/reductions/dot_products.def"
}
