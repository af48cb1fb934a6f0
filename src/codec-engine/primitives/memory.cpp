/*
 * Defines the memory family's entries by expanding memory.def under ENGINE_DEFINE_FAMILY.
 */
#include "codec-engine/primitives/memory.h"

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#include "codec-engine/primitives/memory.def"
}
