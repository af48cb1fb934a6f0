/*
 * Expands integer_roots.def with ENGINE_DEFINE_KERNEL, in C linkage.
 */
#include "codec-engine/integer_roots/integer_roots.h"

extern "C" {
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/integer_roots/integer_roots.def"
}
