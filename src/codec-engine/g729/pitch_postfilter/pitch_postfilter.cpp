/*
 * Defines the dispatch family of the fractional pitch search from its definition list.
 */
#include "codec-engine/g729/pitch_postfilter/pitch_postfilter.h"

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#include "codec-engine/g729/pitch_postfilter/pitch_postfilter.def"
}
