/*
 * Expands the kernel list in iir_cores.def with ENGINE_DEFINE_KERNEL, inside extern "C".
 */
#include "codec-engine/filter/iir/iir_cores.h"

extern "C" {
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/filter/iir/iir_cores.def"
}
