/*
 * Filters one sample at a time through the shared inline step and rounding helpers, after the
 * common argument checks.
 */
#include "codec-engine/g729/biquad/biquad.h"

int32_t G729BiquadToPcm_Generic(G729Biquad * section, const float * x, int16_t * out, int32_t n)
{
  const int32_t status = G729BiquadToPcmCheck(section, x, out, n);
  if (status != EngineOk)
    return status;
  for (int32_t i = 0; i < n; ++i)
    out[i] = G729PcmSample(G729BiquadStep(section, x[i]));
  return EngineOk;
}
