/*
 * Defines the core record's dispatch entries from its family list and the one pointer-to-integer
 * routine every copy shares.
 */
#include "codec-engine/echo/core_state/core_state.h"

static_assert(sizeof(void *) != 4 || sizeof(EcCoreState) <= EcCoreFixedBytes,
              "the fixed part fits its 4928 bytes");

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/echo/core_state/core_state.def"

uintptr_t PointerAsInteger(const void * p)
{
  return reinterpret_cast<uintptr_t>(p);
}
}
