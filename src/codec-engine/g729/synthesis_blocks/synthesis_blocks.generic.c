/*
 * The generic block filter passes every argument to the generic synthesis filter and returns its
 * status unchanged.
 */
#include "codec-engine/g729/synthesis_blocks/synthesis_blocks.h"

int32_t G729SynthesisBlocks_Generic(const float * a, int32_t p, const float * x, float * y, int32_t n,
                                    const float * mem)
{
  return G729SynthesisFilter_Generic(a, p, x, y, n, mem);
}
