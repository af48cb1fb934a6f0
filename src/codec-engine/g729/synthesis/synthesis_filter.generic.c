/*
 * Generic synthesis filter: it checks its arguments, copies the memory into a local history and
 * runs the double-precision general loop over all n outputs.
 */
#include "codec-engine/g729/synthesis/synthesis_filter.h"

#include <string.h>

int32_t G729SynthesisFilter_Generic(const float * a, int32_t p, const float * x, float * y, int32_t n,
                                    const float * mem)
{
  const int32_t status = G729SynthesisCheck(a, p, x, y, n, mem);
  if (status != EngineOk)
    return status;
  float history[G729SynthesisMaxOrder + G729SynthesisMaxLength];
  /* Outputs go to the local history, not to mem, so mem may lie inside x or y. The history holds
     up to 30 + 640 floats. */
  memcpy(history, mem, (size_t)p * sizeof(float));
  G729SynthesisGeneral(a, p, x, y, 0, n, history);
  return EngineOk;
}
