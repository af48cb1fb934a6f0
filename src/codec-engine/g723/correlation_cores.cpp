/*
 * Expands each correlation_cores.def entry through ENGINE_DEFINE_KERNEL with C linkage.
 */
#include "codec-engine/g723/correlation_cores.h"

extern "C" {
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/g723/correlation_cores.def"
}
