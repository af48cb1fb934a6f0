/*
 * Defines the filter family's entries by expanding filter.def under ENGINE_DEFINE_FAMILY.
 */
#include "codec-engine/primitives/filter.h"

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#include "codec-engine/primitives/filter.def"
}
