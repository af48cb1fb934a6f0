/*
 * Expands the kernel list from the header's .def file a second time, under C linkage.
 */
#include "codec-engine/vector/conversions/conversion_cores.h"

extern "C" {
// The header undefined ENGINE_KERNEL, so it can be redefined here.
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/vector/conversions/conversion_cores.def"
}
