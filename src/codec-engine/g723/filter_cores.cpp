/*
 * Defines each filter core listed in filter_cores.def by expanding it with ENGINE_DEFINE_KERNEL.
 */
#include "codec-engine/g723/filter_cores.h"

extern "C" {
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/g723/filter_cores.def"
}
