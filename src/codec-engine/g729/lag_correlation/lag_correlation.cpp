/*
 * Defines the kernel dispatch of the backward lag correlation from its .def list.
 */
#include "codec-engine/g729/lag_correlation/lag_correlation.h"

extern "C" {
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/g729/lag_correlation/lag_correlation.def"
}
