// The generic copies of the filter primitives: the slot-0 state without lane
// tables, and every filter computed at the unit's working precision.
#include "codec-engine/primitives/filter.h"

#include "codec-engine/filter/iir/iir_cores.h"

int32_t IirGetStateSize_Generic(int32_t order, int32_t * size)
{
  int32_t bytes;
  if (!size)
    return EngineNullPointer;
  if (order < 1 || IirGetStateSizeCore_Generic(order, &bytes, IirTagOrderN) != EngineOk)
    return EngineBadFilterOrder;
  *size = bytes;
  return EngineOk;
}

int32_t IirInit_Generic(IirState ** state, const float * taps, int32_t order, const float * delayLine,
                        uint8_t * buffer)
{
  int32_t bytes;
  if (!taps || !state || !buffer)
    return EngineNullPointer;
  if (order < 1 || IirGetStateSizeCore_Generic(order, &bytes, IirTagOrderN) != EngineOk)
    return EngineBadFilterOrder;
  return IirInitCore_Generic(state, taps, order, delayLine, buffer, IirTagOrderN);
}

// "20II": each sample through every section in transposed form, the value
// handed from section to section unrounded, the delays stored as floats.
static void BiquadTransposed(float * data, int32_t len, const IirState * state)
{
  const int32_t sections = state->order / 2;
  for (int32_t k = 0; k < len; ++k) {
    double x = data[k];
    for (int32_t s = 0; s < sections; ++s) {
      const float * t = state->taps + 5 * s;
      float * d = state->delayLine + 2 * s;
      const double y = t[0] * x + d[0];
      d[0] = (float)((t[1] * x + d[1]) - t[3] * y);
      d[1] = (float)(t[2] * x - t[4] * y);
      x = y;
    }
    data[k] = (float)x;
  }
}

int32_t IirFilterInPlace_Generic(float * data, int32_t len, IirState * state)
{
  if (!state || !data)
    return EngineNullPointer;
  if (len < 1)
    return EngineBadLength;
  switch (state->tag) {
    case IirTagOrderN:
      IirOrderNBlock_Generic(data, len, state);
      return EngineOk;
    case IirTagBiquad:
      BiquadTransposed(data, len, state);
      return EngineOk;
    case IirTagBiquadDf1:
      return IirBiquadDf1Cascade_Generic(data, data, len, state);
    default:
      return EngineBadTag;
  }
}

// Every case by the definition, summing in double from the lowest tap.
int32_t ConvolveF32_Generic(const float * src1, int32_t len1, const float * src2, int32_t len2, float * dst,
                            int32_t dstLen, int32_t lowLag)
{
  if (!src1 || !src2 || !dst)
    return EngineNullPointer;
  if (len1 < 1 || len2 < 1 || dstLen < 1)
    return EngineBadLength;
  for (int32_t i = 0; i < dstLen; ++i) {
    const int64_t j = (int64_t)lowLag + i;   // the index in y of src1[0]'s term
    const int64_t first = j - (len2 - 1) > 0 ? j - (len2 - 1) : 0;
    const int64_t last = j < len1 - 1 ? j : len1 - 1;
    double sum = 0.0;
    for (int64_t k = first; k <= last; ++k)
      sum += (double)src1[k] * src2[i - k];
    dst[i] = (float)sum;
  }
  return EngineOk;
}
