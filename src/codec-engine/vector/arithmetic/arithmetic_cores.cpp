/*
 * Expands arithmetic_cores.def once more, with ENGINE_KERNEL set to ENGINE_DEFINE_KERNEL.
 */
#include "codec-engine/vector/arithmetic/arithmetic_cores.h"

extern "C" {
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/vector/arithmetic/arithmetic_cores.def"
}
