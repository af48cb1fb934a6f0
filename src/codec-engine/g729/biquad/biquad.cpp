/*
 * Expands biquad.def with ENGINE_DEFINE_FAMILY to define the biquad family.
 */
#include "codec-engine/g729/biquad/biquad.h"

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#include "codec-engine/g729/biquad/biquad.def"
}
