/*
 * Defines the residual stage's dispatched copies from the entries listed in residual.def.
 */
#include "codec-engine/echo/residual/residual.h"

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#include "codec-engine/echo/residual/residual.def"
}
