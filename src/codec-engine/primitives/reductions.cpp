#include "codec-engine/primitives/reductions.h"

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#include "codec-engine/primitives/reductions.def"
}
