#include "codec-engine/g729/codebook_search/codebook_search.h"

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/g729/codebook_search/codebook_search.def"
}
