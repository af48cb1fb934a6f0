/*
 * Instantiates the Levinson-Durbin family definitions listed in its def file.
 */
#include "codec-engine/g729/levinson/levinson.h"

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#include "codec-engine/g729/levinson/levinson.def"
}
