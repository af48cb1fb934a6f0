/*
 * Expands magnitude.def with both the family and kernel definers, in C linkage.
 */
#include "codec-engine/magnitude/magnitude.h"

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/magnitude/magnitude.def"
}
