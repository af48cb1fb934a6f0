/*
 * Defines the FIR family's entry points and kernels from the shared list, checking the 32-bit
 * state head size.
 */
#include "codec-engine/echo/fir/fir.h"

static_assert(sizeof(void *) != 4 || sizeof(FirState) == 80, "the 32-bit head is 80 bytes");

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/echo/fir/fir.def"
}
