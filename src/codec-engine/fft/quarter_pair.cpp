/*
 * Emits the definitions of the kernels listed in quarter_pair.def.
 */
#include "codec-engine/fft/quarter_pair.h"

extern "C" {
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/fft/quarter_pair.def"
}
