/*
 * Defines the detector's dispatch entries from its family list.
 */
#include "codec-engine/echo/disable_tone/disable_tone.h"

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#include "codec-engine/echo/disable_tone/disable_tone.def"
}
