/*
 * Expands the arithmetic list under ENGINE_DEFINE_FAMILY, giving its symbols C linkage.
 */
#include "codec-engine/primitives/arithmetic.h"

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#include "codec-engine/primitives/arithmetic.def"
}
