/*
 * Expands the routine list once, with C linkage and the family macro in its defining form.
 */
#include "codec-engine/echo/residual_vectors/residual_vectors.h"

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#include "codec-engine/echo/residual_vectors/residual_vectors.def"
}
