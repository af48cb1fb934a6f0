// The SIMD copies of the public element-wise arithmetic: the checks and the
// degenerate constants, then the cores of the copy's own code.
#include "codec-engine/primitives/arithmetic.h"

#include "codec-engine/core/level.h"
#include "codec-engine/primitives/checks.h"
#include "codec-engine/primitives/memory.h"
#include "codec-engine/vector/arithmetic/arithmetic_cores.h"

namespace engine::ENGINE_LEVEL {
namespace {

// Runs the three-pointer checks, then the core only on EngineOk; the core returns nothing, so the
// status comes from the checks alone.
int32_t Binary(const float * src1, const float * src2, float * dst, int32_t len,
               void (*core)(const float *, const float *, float *, int32_t))
{
  const int32_t status = CheckThreeVectors(src1, src2, dst, len);
  if (status == EngineOk)
    core(src1, src2, dst, len);
  return status;
}

// Same steps as the generic MulConstInPlaceF32: 1 returns before any write, +0 or -0 hands over to
// the level's zero routine and answers its status, and only other constants reach the core.
int32_t MultiplyInPlace(float value, float * srcDst, int32_t len, int32_t (*zero)(float *, int32_t),
                        void (*core)(float, float *, int32_t))
{
  const int32_t status = CheckVector(srcDst, len);
  if (status != EngineOk || value == 1.0f)
    return status;
  if (value == 0.0f)
    return zero(srcDst, len);
  core(value, srcDst, len);
  return EngineOk;
}

// The constant is cut to its low 16 bits before the tests, and the core receives that cut value
// rather than the raw argument, so 65537 writes nothing and 65538 multiplies by 2.
int32_t MultiplyInPlace(int32_t value, int16_t * srcDst, int32_t len, int32_t (*zero)(int16_t *, int32_t),
                        void (*core)(int32_t, int16_t *, int32_t))
{
  const int16_t c = static_cast<int16_t>(value);
  const int32_t status = CheckVector(srcDst, len);
  if (status != EngineOk || c == 1)
    return status;
  if (c == 0)
    return zero(srcDst, len);
  core(c, srcDst, len);
  return EngineOk;
}

// The cores of one level behind MulConstScaledI16, one per case of the
// scale, and the memory primitives it hands over to.
struct ScaledCores
{
  // Clears dst for constant 0 or a scale above 30; its status is the answer.
  int32_t (*zero)(int16_t *, int32_t);
  // Used for scale 0 with constant 1, where each output equals its input.
  int32_t (*copy)(const int16_t *, int16_t *, int32_t);
  // Scale 0: the product saturated, with no rounding.
  void (*saturated)(const int16_t *, int32_t, int16_t *, int32_t);
  // Scales 1 to 30, given the scale as a right-shift count.
  void (*right)(const int16_t *, int32_t, int16_t *, int32_t, int32_t);
  // Scales -15 to -1, given the negated scale, 1 to 15.
  void (*left)(const int16_t *, int32_t, int16_t *, int32_t, int32_t);
  // Scales below -15, where any nonzero product saturates; it receives no scale.
  void (*limits)(const int16_t *, int32_t, int16_t *, int32_t);
};

// Decides the cases in the same order as the generic MulConstScaledI16: checks, clear, copy, then
// one core per scale range; the cores return nothing, so EngineOk follows whichever ran.
int32_t MultiplyScaled(const int16_t * src, int32_t value, int16_t * dst, int32_t len, int32_t scale,
                       const ScaledCores & cores)
{
  const int16_t c = static_cast<int16_t>(value);
  const int32_t status = CheckVectors(src, dst, len);
  if (status != EngineOk)
    return status;
  // Above 30 every rounded result is 0, since even the largest product, 2^30, over 2^31 is 0.5,
  // which rounds to even 0.
  if (c == 0 || scale > 30)
    return cores.zero(dst, len);
  if (scale == 0) {
    if (c == 1)
      return cores.copy(src, dst, len);
    cores.saturated(src, c, dst, len);
  } else if (scale > 0) {
    cores.right(src, c, dst, len, scale);
  } else if (scale >= -15) {
    // Passed as a positive count: scale -3 becomes a left shift by 3.
    cores.left(src, c, dst, len, -scale);
  } else {
    cores.limits(src, c, dst, len);
  }
  return EngineOk;
}

// One table per level, each field that level's routine; the MulConstScaledI16 wrappers share
// MultiplyScaled and differ only in which table they pass.
const ScaledCores scaledSse2 = { ZeroI16_Sse2, CopyI16_Sse2, MulConstScaledI16Sat_Sse2,
                                 MulConstScaledI16Right_Sse2, MulConstScaledI16Left_Sse2,
                                 MulConstScaledI16SatAll_Sse2 };
const ScaledCores scaledSse3 = { ZeroI16_Sse3, CopyI16_Sse3, MulConstScaledI16Sat_Sse3,
                                 MulConstScaledI16Right_Sse3, MulConstScaledI16Left_Sse3,
                                 MulConstScaledI16SatAll_Sse3 };
const ScaledCores scaledSsse3 = { ZeroI16_Ssse3, CopyI16_Ssse3, MulConstScaledI16Sat_Ssse3,
                                  MulConstScaledI16Right_Ssse3, MulConstScaledI16Left_Ssse3,
                                  MulConstScaledI16SatAll_Ssse3 };

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

int32_t AddInPlaceF32_Sse2(const float * src, float * srcDst, int32_t len)
{
  // CheckedCall deduces Source and Destination from the pointers, so a core of another element
  // type fails to compile rather than being called.
  return CheckedCall(src, srcDst, len, AddInPlaceF32Core_Sse2);
}

int32_t AddInPlaceF32_Ssse3(const float * src, float * srcDst, int32_t len)
{
  return CheckedCall(src, srcDst, len, AddInPlaceF32Core_Ssse3);
}

int32_t SubF32_Sse2(const float * src1, const float * src2, float * dst, int32_t len)
{
  // Goes through Binary, not CheckedCall, because there are two sources to check.
  return Binary(src1, src2, dst, len, SubF32Core_Sse2);
}

int32_t SubF32_Sse3(const float * src1, const float * src2, float * dst, int32_t len)
{
  return Binary(src1, src2, dst, len, SubF32Core_Sse3);
}

int32_t SubF32_Ssse3(const float * src1, const float * src2, float * dst, int32_t len)
{
  return Binary(src1, src2, dst, len, SubF32Core_Ssse3);
}

int32_t SubInPlaceF32_Sse2(const float * src, float * srcDst, int32_t len)
{
  return CheckedCall(src, srcDst, len, SubInPlaceF32Core_Sse2);
}

int32_t SubInPlaceF32_Ssse3(const float * src, float * srcDst, int32_t len)
{
  return CheckedCall(src, srcDst, len, SubInPlaceF32Core_Ssse3);
}

int32_t MulF32_Sse2(const float * src1, const float * src2, float * dst, int32_t len)
{
  return Binary(src1, src2, dst, len, MulF32Core_Sse2);
}

int32_t MulF32_Ssse3(const float * src1, const float * src2, float * dst, int32_t len)
{
  return Binary(src1, src2, dst, len, MulF32Core_Ssse3);
}

int32_t MulInPlaceF32_Sse2(const float * src, float * srcDst, int32_t len)
{
  return CheckedCall(src, srcDst, len, MulInPlaceF32Core_Sse2);
}

int32_t MulInPlaceF32_Ssse3(const float * src, float * srcDst, int32_t len)
{
  return CheckedCall(src, srcDst, len, MulInPlaceF32Core_Ssse3);
}

int32_t MulConstInPlaceF32_Sse2(float value, float * srcDst, int32_t len)
{
  return MultiplyInPlace(value, srcDst, len, ZeroF32_Sse2, MulConstInPlaceF32Core_Sse2);
}

int32_t MulConstInPlaceF32_Sse3(float value, float * srcDst, int32_t len)
{
  return MultiplyInPlace(value, srcDst, len, ZeroF32_Sse3, MulConstInPlaceF32Core_Sse3);
}

int32_t MulConstInPlaceF32_Ssse3(float value, float * srcDst, int32_t len)
{
  return MultiplyInPlace(value, srcDst, len, ZeroF32_Ssse3, MulConstInPlaceF32Core_Ssse3);
}

int32_t AbsF32_Sse2(const float * src, float * dst, int32_t len)
{
  return CheckedCall(src, dst, len, AbsF32Core_Sse2);
}

int32_t AddInPlaceI16_Sse2(const int16_t * src, int16_t * srcDst, int32_t len)
{
  // The same template as the float copies, here deduced with int16_t for both sides.
  return CheckedCall(src, srcDst, len, AddInPlaceI16Core_Sse2);
}

int32_t AddInPlaceI16_Sse3(const int16_t * src, int16_t * srcDst, int32_t len)
{
  return CheckedCall(src, srcDst, len, AddInPlaceI16Core_Sse3);
}

int32_t AddInPlaceI16_Ssse3(const int16_t * src, int16_t * srcDst, int32_t len)
{
  return CheckedCall(src, srcDst, len, AddInPlaceI16Core_Ssse3);
}

int32_t MulConstInPlaceI16_Sse2(int32_t value, int16_t * srcDst, int32_t len)
{
  return MultiplyInPlace(value, srcDst, len, ZeroI16_Sse2, MulConstInPlaceI16Core_Sse2);
}

int32_t MulConstInPlaceI16_Sse3(int32_t value, int16_t * srcDst, int32_t len)
{
  return MultiplyInPlace(value, srcDst, len, ZeroI16_Sse3, MulConstInPlaceI16Core_Sse3);
}

int32_t MulConstInPlaceI16_Ssse3(int32_t value, int16_t * srcDst, int32_t len)
{
  return MultiplyInPlace(value, srcDst, len, ZeroI16_Ssse3, MulConstInPlaceI16Core_Ssse3);
}

int32_t MulConstScaledI16_Sse2(const int16_t * src, int32_t value, int16_t * dst, int32_t len, int32_t scale)
{
  // The scale goes through unchanged; MultiplyScaled chooses the core from its range.
  return MultiplyScaled(src, value, dst, len, scale, scaledSse2);
}

int32_t MulConstScaledI16_Sse3(const int16_t * src, int32_t value, int16_t * dst, int32_t len, int32_t scale)
{
  return MultiplyScaled(src, value, dst, len, scale, scaledSse3);
}

int32_t MulConstScaledI16_Ssse3(const int16_t * src, int32_t value, int16_t * dst, int32_t len, int32_t scale)
{
  return MultiplyScaled(src, value, dst, len, scale, scaledSsse3);
}

} // extern "C"
