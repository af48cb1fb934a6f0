#include "codec-engine/g729/high_rate_search/high_rate_search.h"

extern "C" {
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/g729/high_rate_search/high_rate_search.def"
}
