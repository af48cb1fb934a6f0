/*
 * Expands the function family of signal_memory.def with C linkage through ENGINE_DEFINE_FAMILY.
 */
#include "codec-engine/realfft/signal_memory.h"

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#include "codec-engine/realfft/signal_memory.def"
}
