/*
 * Expands the kernel list with the defining macros under C linkage, against the header's
 * declarations.
 */
#include "codec-engine/double_arithmetic/double_arithmetic.h"

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/double_arithmetic/double_arithmetic.def"
}
