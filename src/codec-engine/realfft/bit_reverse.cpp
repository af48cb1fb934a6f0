/*
 * Expands the kernel list again, with the kernel-defining macro in place.
 */
#include "codec-engine/realfft/bit_reverse.h"

extern "C" {
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/realfft/bit_reverse.def"
}
