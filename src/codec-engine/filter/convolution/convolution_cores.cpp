/*
 * Instantiates each kernel listed in convolution_cores.def with C linkage.
 */
#include "codec-engine/filter/convolution/convolution_cores.h"

extern "C" {
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/filter/convolution/convolution_cores.def"
}
