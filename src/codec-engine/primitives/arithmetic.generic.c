// The generic copies of the public element-wise arithmetic: inline loops on
// the x87 unit, which rounds each single-precision operation once on the
// store.
#include "codec-engine/primitives/arithmetic.h"

#include "codec-engine/primitives/checks.h"
#include "codec-engine/primitives/memory.h"

#include <string.h>

// Clamps to the int16 range; the 16-bit primitives widen first and narrow only here, so 40000
// becomes 32767 and -40000 becomes -32768.
static int16_t Saturate(int64_t value)
{
  return (int16_t)(value > INT16_MAX ? INT16_MAX : value < INT16_MIN ? INT16_MIN : value);
}

int32_t AddInPlaceF32_Generic(const float * src, float * srcDst, int32_t len)
{
  const int32_t status = CheckVectors(src, srcDst, len);
  if (status == EngineOk)
    for (int32_t i = 0; i < len; ++i)
      srcDst[i] = srcDst[i] + src[i];
  return status;
}

int32_t SubF32_Generic(const float * src1, const float * src2, float * dst, int32_t len)
{
  const int32_t status = CheckThreeVectors(src1, src2, dst, len);
  if (status == EngineOk)
    for (int32_t i = 0; i < len; ++i)
      dst[i] = src2[i] - src1[i];
  return status;
}

int32_t SubInPlaceF32_Generic(const float * src, float * srcDst, int32_t len)
{
  const int32_t status = CheckVectors(src, srcDst, len);
  if (status == EngineOk)
    for (int32_t i = 0; i < len; ++i)
      srcDst[i] = srcDst[i] - src[i];
  return status;
}

int32_t MulF32_Generic(const float * src1, const float * src2, float * dst, int32_t len)
{
  const int32_t status = CheckThreeVectors(src1, src2, dst, len);
  if (status == EngineOk)
    for (int32_t i = 0; i < len; ++i)
      dst[i] = src1[i] * src2[i];
  return status;
}

int32_t MulInPlaceF32_Generic(const float * src, float * srcDst, int32_t len)
{
  const int32_t status = CheckVectors(src, srcDst, len);
  if (status == EngineOk)
    for (int32_t i = 0; i < len; ++i)
      srcDst[i] = srcDst[i] * src[i];
  return status;
}

int32_t MulConstInPlaceF32_Generic(float value, float * srcDst, int32_t len)
{
  const int32_t status = CheckVector(srcDst, len);
  // A constant of 1 returns before any write, so srcDst keeps its exact bits, NaN payloads and -0
  // included.
  if (status != EngineOk || value == 1.0f)
    return status;
  // Both +0 and -0 compare equal to 0.0f and take this branch, so infinite and NaN elements are
  // cleared too instead of turning into NaN.
  if (value == 0.0f)
    return ZeroF32_Generic(srcDst, len);
  for (int32_t i = 0; i < len; ++i)
    srcDst[i] = srcDst[i] * value;
  return EngineOk;
}

// The sign bits cleared as integers, so that NaN payloads stay as they are.
int32_t AbsF32_Generic(const float * src, float * dst, int32_t len)
{
  const int32_t status = CheckVectors(src, dst, len);
  if (status != EngineOk)
    return status;
  for (int32_t i = 0; i < len; ++i) {
    uint32_t bits;
    // memcpy moves the bits without reading the float through an integer pointer.
    memcpy(&bits, src + i, sizeof bits);
    // Keeps every bit but the top one: -2.0f, 0xC0000000, becomes 0x40000000, which is 2.0f.
    bits &= 0x7FFFFFFFu;
    memcpy(dst + i, &bits, sizeof bits);
  }
  return EngineOk;
}

int32_t AddInPlaceI16_Generic(const int16_t * src, int16_t * srcDst, int32_t len)
{
  const int32_t status = CheckVectors(src, srcDst, len);
  if (status == EngineOk)
    for (int32_t i = 0; i < len; ++i)
      srcDst[i] = Saturate((int32_t)srcDst[i] + src[i]);
  return status;
}

int32_t MulConstInPlaceI16_Generic(int32_t value, int16_t * srcDst, int32_t len)
{
  // Only the low 16 bits count, so 65537 acts as 1 and writes nothing, and 65536 acts as 0 and
  // clears.
  const int16_t c = (int16_t)value;
  const int32_t status = CheckVector(srcDst, len);
  if (status != EngineOk || c == 1)
    return status;
  if (c == 0)
    return ZeroI16_Generic(srcDst, len);
  for (int32_t i = 0; i < len; ++i)
    srcDst[i] = Saturate((int32_t)c * srcDst[i]);
  return EngineOk;
}

// p / 2^scale rounded to nearest, ties to even, for scales 1 to 30; p * 2^-scale
// saturated for scales below 0 (the product clamped first, as the exact
// result saturates alike).
static int16_t ScaleProduct(int32_t p, int32_t scale)
{
  // Adding 2^(scale-1) - 1 plus the bit that becomes the result's lowest rounds halves to even: p
  // 3, scale 1 gives (3 + 0 + 1) >> 1 = 2; p 1 gives (1 + 0 + 0) >> 1 = 0; p 5, scale 2 gives (5 +
  // 1 + 1) >> 2 = 1.
  if (scale > 0)
    return Saturate(((int64_t)p + ((int64_t)1 << (scale - 1)) - 1 + ((p >> scale) & 1)) >> scale);
  // For p 20000 at scale -1, 20000 << 1 = 40000, clamped to 32767.
  if (scale >= -15)
    return Saturate((int64_t)Saturate(p) << -scale);
  // A shift of 16 or more takes any nonzero int16 past the range (1 << 16 = 65536), so only the
  // sign decides.
  return p == 0 ? 0 : p > 0 ? INT16_MAX : INT16_MIN;
}

int32_t MulConstScaledI16_Generic(const int16_t * src, int32_t value, int16_t * dst, int32_t len,
                                  int32_t scale)
{
  const int16_t c = (int16_t)value;
  const int32_t status = CheckVectors(src, dst, len);
  if (status != EngineOk)
    return status;
  // Any scale above 30 rounds to 0: the largest product magnitude, 2^30, over 2^31 is 0.5, which
  // rounds to even 0.
  if (c == 0 || scale > 30)
    return ZeroI16_Generic(dst, len);
  // With scale 0 and constant 1 each output equals its input, so the copy routine does the work
  // and its status is the answer.
  if (scale == 0 && c == 1)
    return CopyI16_Generic(src, dst, len);
  for (int32_t i = 0; i < len; ++i)
    dst[i] = scale == 0 ? Saturate((int32_t)c * src[i]) : ScaleProduct((int32_t)c * src[i], scale);
  return EngineOk;
}
