/*
 * Emits the extremum and zero-crossing kernel definitions with C linkage from the shared kernel
 * list.
 */
#include "codec-engine/vector/reductions/extrema.h"

extern "C" {
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/vector/reductions/extrema.def"
}
