/*
 * Defines the subband filter's dispatched copies from the entries listed in subband.def.
 */
#include "codec-engine/echo/mode2/subband.h"

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#include "codec-engine/echo/mode2/subband.def"
}
