/*
 * Defines each float-sum kernel listed in the shared table.
 */
#include "codec-engine/echo/sums/sum_by_hint.h"

extern "C" {
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/echo/sums/sum_by_hint.def"
}
