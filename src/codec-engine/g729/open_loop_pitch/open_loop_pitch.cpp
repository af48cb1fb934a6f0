/*
 * Defines the open-loop pitch family and its kernels from the .def list, with C linkage.
 */
#include "codec-engine/g729/open_loop_pitch/open_loop_pitch.h"

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/g729/open_loop_pitch/open_loop_pitch.def"
}
