/*
 * Defines the random generator's dispatched copies from the entries listed in random_uniform.def.
 */
#include "codec-engine/echo/random/random_uniform.h"

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#include "codec-engine/echo/random/random_uniform.def"
}
