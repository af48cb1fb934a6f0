// The generic copies of the core record.
#include "codec-engine/echo/core_state/core_state.h"
#include "codec-engine/echo/vectors/f64_vectors.h"
#include "codec-engine/primitives/memory.h"
#include "codec-engine/realfft/real_spec.h"

// Binds the shared body to generic primitives before it is included, so its routines zero, fill,
// size the transform and load presets only through generic copies.
#define EC_CORE_ZERO_F32 ZeroF32_Generic
#define EC_CORE_ZERO_F64 ZeroF64_Generic
#define EC_CORE_SET_F32 SetF32_Generic
#define EC_CORE_SET_F64 SetF64_Generic
#define EC_CORE_REAL_GET_SIZE FftRealGetSize_Generic
#define EC_CORE_SET_PRESET EcCoreSetPreset_Generic
#include "codec-engine/echo/core_state/core_state_body.inc"

int32_t EcCoreGetSize_Generic(int32_t rate, int32_t * size)
{
  return CoreGetSize(rate, size);
}

int32_t EcCoreInit_Generic(int32_t rate, EcCoreState * core)
{
  return CoreInit(rate, core, FftRealInit_Generic);
}

int32_t EcCoreSetPreset_Generic(int32_t preset, EcCoreState * core)
{
  return CoreSetPreset(preset, core);
}

// Accepts only -1, 0 or +1 and stores it as given; no other field of the record changes.
int32_t EcCoreSetKind_Generic(int32_t kind, EcCoreState * core)
{
  if (!core)
    return EcNullPointer;
  if (kind < -1 || kind > 1)
    return EcBadCount;
  core->Kind = kind;
  return EngineOk;
}

// A plain loop writes the value; the SSE2 copy writes the same bits through a 64-bit pattern.
int32_t SetF64_Generic(double value, double * p, int32_t n)
{
  if (!p)
    return EcNullPointer;
  if (n < 1)
    return EcBadLength;
  for (int32_t i = 0; i < n; ++i)
    p[i] = value;
  return EngineOk;
}
