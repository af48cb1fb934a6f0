/*
 * Expands the definition list to define the dispatched family and kernels.
 */
#include "codec-engine/g729/full_search/full_search.h"

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/g729/full_search/full_search.def"
}
