/*
 * Expands the conversion list under ENGINE_DEFINE_FAMILY, with C linkage.
 */
#include "codec-engine/primitives/conversions.h"

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#include "codec-engine/primitives/conversions.def"
}
