// The SIMD copies of the core record, slots 1 to 5: the shared body at the
// SSE2 level with the memory cores of that level.
#include "codec-engine/core/level.h"
#include "codec-engine/echo/core_state/core_state.h"
#include "codec-engine/echo/vectors/f64_vectors.h"
#include "codec-engine/primitives/memory.h"
#include "codec-engine/vector/memory/memory_cores.h"

#include <string.h>

// The same body bound to SSE2 primitives. The init routines of the higher slots below also use
// these SSE2 zero and fill routines, and differ only in the transform init they pass.
#define EC_CORE_ZERO_F32 ZeroF32_Sse2
#define EC_CORE_ZERO_F64 ZeroF64_Sse2
#define EC_CORE_SET_F32 SetF32_Sse2
#define EC_CORE_SET_F64 SetF64_Sse2
#define EC_CORE_REAL_GET_SIZE FftRealGetSize_Sse2
#define EC_CORE_SET_PRESET EcCoreSetPreset_Sse2

namespace engine::ENGINE_LEVEL {
namespace {
#include "codec-engine/echo/core_state/core_state_body.inc"
} // namespace
} // namespace engine::ENGINE_LEVEL

using namespace engine::ENGINE_LEVEL;

extern "C" {

// Sizes the tail with the SSE2 transform's sizes; this file defines no other size routine for
// slots 1 to 5.
int32_t EcCoreGetSize_Sse2(int32_t rate, int32_t * size)
{
  return CoreGetSize(rate, size);
}

int32_t EcCoreInit_Sse2(int32_t rate, EcCoreState * core)
{
  return CoreInit(rate, core, FftRealInit_Sse2);
}

// Each slot builds its specification with its own slot's init, because a specification is read
// only by the copy that built it.
int32_t EcCoreInit_Sse3(int32_t rate, EcCoreState * core)
{
  return CoreInit(rate, core, FftRealInit_Sse3);
}

int32_t EcCoreInit_Ssse3(int32_t rate, EcCoreState * core)
{
  return CoreInit(rate, core, FftRealInit_Ssse3);
}

int32_t EcCoreInit_Sse41(int32_t rate, EcCoreState * core)
{
  return CoreInit(rate, core, FftRealInit_Sse41);
}

int32_t EcCoreInit_Avx(int32_t rate, EcCoreState * core)
{
  return CoreInit(rate, core, FftRealInit_Avx);
}

int32_t EcCoreSetPreset_Sse2(int32_t preset, EcCoreState * core)
{
  return CoreSetPreset(preset, core);
}

int32_t SetF64_Sse2(double value, double * p, int32_t n)
{
  if (!p)
    return EcNullPointer;
  if (n < 1)
    return EcBadLength;
  // The double's bit pattern is copied out through memcpy, so the 64-bit fill reproduces the value
  // exactly, signed zero included.
  int64_t bits;
  memcpy(&bits, &value, sizeof bits);
  SetI64Core_Sse2(bits, p, n);
  return EngineOk;
}

} // extern "C"
