/*
 * Expands synthesis_blocks.def with ENGINE_DEFINE_FAMILY, in C linkage.
 */
#include "codec-engine/g729/synthesis_blocks/synthesis_blocks.h"

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#include "codec-engine/g729/synthesis_blocks/synthesis_blocks.def"
}
