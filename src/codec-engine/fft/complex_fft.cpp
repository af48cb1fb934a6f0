/*
 * Expands the kernel list of complex_fft.def into definitions with C linkage.
 */
#include "codec-engine/fft/complex_fft.h"

extern "C" {
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/fft/complex_fft.def"
}
