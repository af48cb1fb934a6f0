/*
 * Expands the kernel list of array_reverse.def into definitions with C linkage.
 */
#include "codec-engine/fft/array_reverse.h"

extern "C" {
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/fft/array_reverse.def"
}
