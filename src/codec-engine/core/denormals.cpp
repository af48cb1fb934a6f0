#include "codec-engine/core/denormals.h"

#include "codec-engine/core/cpu_queries.h"
#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/fp_control.h"

namespace engine {

namespace {

const uint32_t FlushToZero = 0x8000;
const uint32_t DenormalsAreZero = 0x0040;

// Setting the DAZ bit where the processor lacks it would fault.
uint32_t FlushBits()
{
  static const uint32_t bits = FlushToZero | (CpuSupportsDenormalsAreZero() ? DenormalsAreZero : 0);
  return bits;
}

} // namespace

DenormalsFlushed::DenormalsFlushed()
  : set_(CpuSlot != CpuSlotGeneric)
  , caller_(0)
{
  if (set_)
    caller_ = SetMxcsrBits(FlushBits(), FlushBits());
}

DenormalsFlushed::~DenormalsFlushed()
{
  if (set_)
    SetMxcsrBits(caller_, FlushBits());
}

} // namespace engine
