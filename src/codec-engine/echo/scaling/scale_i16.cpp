/*
 * Defines the scaled-multiply family and its kernels from the shared table.
 */
#include "codec-engine/echo/scaling/scale_i16.h"

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/echo/scaling/scale_i16.def"
}
