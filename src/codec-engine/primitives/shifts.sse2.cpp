// The SIMD copies of the public 16-bit shifts: the right shifts check and
// call the right-shift cores of their slot, the left shifts are their
// slot's bodies.
#include "codec-engine/primitives/shifts.h"

#include "codec-engine/core/level.h"
#include "codec-engine/primitives/checks.h"
#include "codec-engine/primitives/memory.h"
#include "codec-engine/vector/shifts/shift_cores.h"

namespace engine::ENGINE_LEVEL {
namespace {

// Shifts above 15 act as 15: every element becomes its sign.
inline int32_t RightCount(int32_t shift)
{
  return shift > 15 ? 15 : shift;
}

// The slot's copy and core come in as pointers. Shift 0 takes the copy path before any check, so
// it returns the copy's status; pointer and length errors come before a negative shift; the core
// only ever sees the clamped count.
int32_t ShiftRight(const int16_t * src, int32_t shift, int16_t * dst, int32_t len,
                   int32_t (*copy)(const int16_t *, int16_t *, int32_t),
                   void (*core)(const int16_t *, int32_t, int16_t *, int32_t))
{
  if (shift == 0)
    return copy(src, dst, len);
  const int32_t status = CheckVectors(src, dst, len);
  if (status != EngineOk)
    return status;
  if (shift < 0)
    return EngineNegativeShift;
  core(src, RightCount(shift), dst, len);
  return EngineOk;
}

// In place: checks first, then the sign, then the core only for a positive shift, with the count
// clamped; shift 0 writes nothing.
int32_t ShiftRightInPlace(int32_t shift, int16_t * srcDst, int32_t len, void (*core)(int32_t, int16_t *, int32_t))
{
  const int32_t status = CheckVector(srcDst, len);
  if (status != EngineOk)
    return status;
  if (shift < 0)
    return EngineNegativeShift;
  if (shift > 0)
    core(RightCount(shift), srcDst, len);
  return EngineOk;
}

} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

// Emits the four extern "C" shifts of one slot: the right shifts through the helpers with that
// suffix's CopyI16_, ShiftRightI16Core_ and ShiftRightInPlaceI16Core_, the left shifts straight to
// the slot's bodies.
#define SHIFT_COPIES(suffix) \
  int32_t ShiftRightI16_##suffix(const int16_t * src, int32_t shift, int16_t * dst, int32_t len) \
  { \
    return ShiftRight(src, shift, dst, len, CopyI16_##suffix, ShiftRightI16Core_##suffix); \
  } \
  int32_t ShiftRightInPlaceI16_##suffix(int32_t shift, int16_t * srcDst, int32_t len) \
  { \
    return ShiftRightInPlace(shift, srcDst, len, ShiftRightInPlaceI16Core_##suffix); \
  } \
  int32_t ShiftLeftI16_##suffix(const int16_t * src, int32_t shift, int16_t * dst, int32_t len) \
  { \
    return ShiftLeftI16Body_##suffix(src, shift, dst, len); \
  } \
  int32_t ShiftLeftInPlaceI16_##suffix(int32_t shift, int16_t * srcDst, int32_t len) \
  { \
    return ShiftLeftInPlaceI16Body_##suffix(shift, srcDst, len); \
  }

// Every slot named here needs each of those suffixed symbols to link.
SHIFT_COPIES(Sse2)
SHIFT_COPIES(Sse3)
SHIFT_COPIES(Ssse3)

} // extern "C"
