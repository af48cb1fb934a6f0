/*
 * Expands the codebook_cores.def list with ENGINE_DEFINE_KERNEL, with C linkage.
 */
#include "codec-engine/g723/codebook_cores.h"

extern "C" {
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/g723/codebook_cores.def"
}
