/*
 * Expands the table builders of transform_tables.def with C linkage through ENGINE_DEFINE_KERNEL.
 */
#include "codec-engine/realfft/transform_tables.h"

extern "C" {
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/realfft/transform_tables.def"
}
