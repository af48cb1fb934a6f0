/*
 * Expands the kernel list in shift_cores.def as definitions with C linkage.
 */
#include "codec-engine/vector/shifts/shift_cores.h"

extern "C" {
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/vector/shifts/shift_cores.def"
}
