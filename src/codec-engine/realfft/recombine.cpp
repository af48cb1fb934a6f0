/*
 * Expands the kernel list of recombine.def with C linkage through ENGINE_DEFINE_KERNEL.
 */
#include "codec-engine/realfft/recombine.h"

extern "C" {
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/realfft/recombine.def"
}
