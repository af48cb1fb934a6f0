// The generic copies of the public 16-bit shifts: the right shifts loop
// inline, the left shifts are their bodies.
#include "codec-engine/primitives/shifts.h"

#include "codec-engine/primitives/checks.h"
#include "codec-engine/primitives/memory.h"
#include "codec-engine/vector/shifts/shift_cores.h"

// Arithmetic right shift element by element; src and dst may be one array, as the in-place copy
// passes it.
static void ShiftRightElements(const int16_t * src, int32_t shift, int16_t * dst, int32_t len)
{
  // Counts above 15 act as 15: -5 >> 15 gives -1, 7 >> 15 gives 0.
  const int32_t s = shift > 15 ? 15 : shift;
  for (int32_t i = 0; i < len; ++i)
    dst[i] = (int16_t)(src[i] >> s);
}

int32_t ShiftRightI16_Generic(const int16_t * src, int32_t shift, int16_t * dst, int32_t len)
{
  // Shift 0 returns CopyI16_Generic's status before any check here.
  if (shift == 0)
    return CopyI16_Generic(src, dst, len);
  const int32_t status = CheckVectors(src, dst, len);
  if (status != EngineOk)
    return status;
  // Pointer and length errors are reported before a negative shift.
  if (shift < 0)
    return EngineNegativeShift;
  ShiftRightElements(src, shift, dst, len);
  return EngineOk;
}

int32_t ShiftRightInPlaceI16_Generic(int32_t shift, int16_t * srcDst, int32_t len)
{
  const int32_t status = CheckVector(srcDst, len);
  if (status != EngineOk)
    return status;
  if (shift < 0)
    return EngineNegativeShift;
  // Shift 0 passes the checks and writes nothing.
  if (shift > 0)
    ShiftRightElements(srcDst, shift, srcDst, len);
  return EngineOk;
}

int32_t ShiftLeftI16_Generic(const int16_t * src, int32_t shift, int16_t * dst, int32_t len)
{
  return ShiftLeftI16Body_Generic(src, shift, dst, len);
}

int32_t ShiftLeftInPlaceI16_Generic(int32_t shift, int16_t * srcDst, int32_t len)
{
  return ShiftLeftInPlaceI16Body_Generic(shift, srcDst, len);
}
