/*
 * Defines, with C linkage, every kernel that memory_cores.def lists and the header declares.
 */
#include "codec-engine/vector/memory/memory_cores.h"

extern "C" {
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/vector/memory/memory_cores.def"
}
