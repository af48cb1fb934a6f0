// The generic bodies of the 16-bit left shifts: element by element.
#include "codec-engine/vector/shifts/shift_cores.h"

#include "codec-engine/primitives/checks.h"
#include "codec-engine/primitives/memory.h"

// Each element is widened through uint16_t to uint32_t before the shift, so the result is the low
// 16 bits of src[i] * 2^count with no signed overflow: 0x4001 << 2 gives 0x10004, stored as
// 0x0004.
static void ShiftLeftElements(const int16_t * src, int32_t count, int16_t * dst, int32_t n)
{
  for (int32_t i = 0; i < n; ++i)
    dst[i] = (int16_t)(uint16_t)((uint32_t)(uint16_t)src[i] << count);
}

int32_t ShiftLeftI16Body_Generic(const int16_t * src, int32_t count, int16_t * dst, int32_t n)
{
  // Count 0 returns the copy's status before the pointer and length checks below are reached.
  if (count == 0)
    return CopyI16_Generic(src, dst, n);
  // Above 15, dst and n are not checked here; only a null src is refused.
  if (count > 15)
    return src ? ZeroI16_Generic(dst, n) : EngineNullPointer;
  const int32_t status = CheckVectors(src, dst, n);
  if (status != EngineOk)
    return status;
  // Negative counts are refused only after the checks, so a bad pointer or length is reported
  // first even with a negative count.
  if (count < 0)
    return EngineNegativeShift;
  ShiftLeftElements(src, count, dst, n);
  return EngineOk;
}

int32_t ShiftLeftInPlaceI16Body_Generic(int32_t count, int16_t * srcDst, int32_t n)
{
  // With no count-0 shortcut, count 0 runs the loop and shifts every element by 0, leaving it as
  // it was.
  if (count > 15)
    return ZeroI16_Generic(srcDst, n);
  const int32_t status = CheckVector(srcDst, n);
  if (status != EngineOk)
    return status;
  if (count < 0)
    return EngineNegativeShift;
  ShiftLeftElements(srcDst, count, srcDst, n);
  return EngineOk;
}
