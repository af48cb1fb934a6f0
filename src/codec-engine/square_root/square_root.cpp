/*
 * Expands square_root.def once more, with ENGINE_KERNEL set to ENGINE_DEFINE_KERNEL.
 */
#include "codec-engine/square_root/square_root.h"

extern "C" {
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/square_root/square_root.def"
}
