/*
 * Expands the correlation list under ENGINE_DEFINE_FAMILY, with C linkage.
 */
#include "codec-engine/primitives/correlation.h"

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#include "codec-engine/primitives/correlation.def"
}
