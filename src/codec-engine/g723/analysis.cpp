/*
 * Defines the dispatched analysis families and the frame encoder's second name for the all-pole
 * synthesis filter.
 */
#include "codec-engine/g723/analysis.h"

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#include "codec-engine/g723/analysis.def"

int32_t G723FirFilter60(const int16_t * coeffs, const int16_t * src, int32_t * dst, int16_t * memory)
{
  return G723AllPoleFilter60(coeffs, src, dst, memory);
}
}
