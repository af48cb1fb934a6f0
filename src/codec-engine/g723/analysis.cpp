#include "codec-engine/g723/analysis.h"

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#include "codec-engine/g723/analysis.def"
}
