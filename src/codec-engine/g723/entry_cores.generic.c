// The generic copies of the named G.723.1 entry bodies.
#include "codec-engine/g723/entry_cores_copies.h"

G723_ENTRY_CORES_SHARED(Generic)

void G723AllPoleFilter60Core_Generic(const int16_t * coeffs, const int16_t * src, int32_t * dst, int16_t * memory)
{
  G723AllPoleStep(coeffs, src, dst, memory, G723SubframeLength);
}
