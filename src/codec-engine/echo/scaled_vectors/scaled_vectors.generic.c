// The generic copies of the scaled 16-bit vector arithmetic: element by
// element.
#include "codec-engine/echo/scaled_vectors/scaled_vectors.h"

#include "codec-engine/primitives/arithmetic.h"
#include "codec-engine/primitives/checks.h"
#include "codec-engine/primitives/memory.h"

// Only the left-shift case needs this clamp; right shifts of a 17-bit sum already fit 16 bits.
static int16_t Saturate(int32_t value)
{
  return (int16_t)(value > INT16_MAX ? INT16_MAX : value < INT16_MIN ? INT16_MIN : value);
}

// The in-place multiply is the scaled multiply onto its own source.
int32_t MulConstPow2InPlaceI16_Generic(int32_t val, int16_t * srcDst, int32_t len, int32_t scale)
{
  return MulConstScaledI16_Generic(srcDst, val, srcDst, len, scale);
}

int32_t AddScaledInPlaceI16_Generic(const int16_t * src, int16_t * srcDst, int32_t len, int32_t scale)
{
  const int32_t status = CheckVectors(src, srcDst, len);
  if (status != EngineOk)
    return status;
  // Sums lie in -65536 .. 65534, so from scale 17 every scaled value is at most 0.5 in size and
  // rounds, ties to even, to zero.
  if (scale > 16)
    return ZeroI16_Generic(srcDst, len);
  for (int32_t i = 0; i < len; ++i) {
    const int32_t q = (int32_t)src[i] + srcDst[i];
    // Ties to even: s = 1, q = 3 gives (3 + 0 + 1) >> 1 = 2 and q = 1 gives (1 + 0 + 0) >> 1 = 0.
    // Left shifts up to 15 stay within 32 bits, -65536 * 2^15 being INT32_MIN.
    if (scale > 0)
      srcDst[i] = (int16_t)((q + (1 << (scale - 1)) - 1 + ((q >> scale) & 1)) >> scale);
    else if (scale >= -15)
      srcDst[i] = Saturate(q * (1 << -scale));
    else
      srcDst[i] = (int16_t)(q > 0 ? INT16_MAX : q < 0 ? INT16_MIN : 0);
  }
  return EngineOk;
}

int32_t DotProductI16ToI64_Generic(const int16_t * src1, const int16_t * src2, int32_t len, int64_t * dst)
{
  const int32_t status = CheckThreeVectors(src1, src2, dst, len);
  if (status != EngineOk)
    return status;
  // Each product is at most 2^30 in size, so the 64-bit sum has room for any length.
  int64_t sum = 0;
  for (int32_t i = 0; i < len; ++i)
    sum += (int32_t)src1[i] * src2[i];
  *dst = sum;
  return EngineOk;
}
