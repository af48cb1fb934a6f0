/*
 * Picks the real-transform size and init routines of the running slot's copy, by the slot
 * ReadCpuSlot answers, from a table listed in slot order, generic first and AVX last.
 */
#include "codec-engine/echo/canceller/slot_transforms.h"

#include "codec-engine/core/dispatch.h"

namespace {

const EcRealSpecCopy copies[CpuSlotCount] = {
  { FftRealGetSize_Generic, FftRealInit_Generic }, { FftRealGetSize_Sse2, FftRealInit_Sse2 },
  { FftRealGetSize_Sse3, FftRealInit_Sse3 },       { FftRealGetSize_Ssse3, FftRealInit_Ssse3 },
  { FftRealGetSize_Sse41, FftRealInit_Sse41 },     { FftRealGetSize_Avx, FftRealInit_Avx },
};

} // namespace

const EcRealSpecCopy & EcRealSpecCopyOfSlot()
{
  return copies[ReadCpuSlot()];
}
