/*
 * Expands the shift list once more, now with the defining macro.
 */
#include "codec-engine/primitives/shifts.h"

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#include "codec-engine/primitives/shifts.def"
}
