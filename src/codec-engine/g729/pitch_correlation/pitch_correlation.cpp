/*
 * Defines the dispatch family of the normalised-correlation kernel from its definition list.
 */
#include "codec-engine/g729/pitch_correlation/pitch_correlation.h"

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#include "codec-engine/g729/pitch_correlation/pitch_correlation.def"
}
