/*
 * Defines the biquad cascade's size and init entries for the generic and SIMD copies. Each entry
 * checks its arguments, then hands n to its copy's size core or the memory to its copy's init
 * body. All the size cores share one formula and differ only in fixed bytes and bytes per section.
 */
#include "codec-engine/echo/biquad/biquad_state.h"

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/echo/biquad/biquad_state.def"
}

namespace {

int32_t Round16(int32_t bytes)
{
  return (bytes + 15) & ~15;
}

int32_t StateSize(int32_t n, int32_t * size, int32_t fixed, int32_t perSection)
{
  // The guard bounds (perSection + 64) n by INT32_MAX - fixed. For example, the generic copy, with
  // 80 fixed and 0 per section, accepts n up to (INT32_MAX - 80) / 64 = 33554430.
  if (n > (INT32_MAX - fixed) / (perSection + 64))
    return EngineBadFilterOrder;
  // The figures hold for the 48-byte header of 32-bit pointers.
  *size = fixed + (IIR_HEADER_BYTES - 48) + perSection * n + Round16(20 * n) + Round16(8 * n);
  return EngineOk;
}

int32_t GetStateSize(int32_t n, int32_t * size, int32_t (*core)(int32_t, int32_t *))
{
  // A null size is reported before a bad n, and the core sees only n of 1 or more.
  if (!size)
    return EngineNullPointer;
  if (n < 1)
    return EngineBadFilterOrder;
  return core(n, size);
}

int32_t Init(IirState ** state, const float * taps, int32_t n, const float * delay, uint8_t * mem,
             int32_t (*body)(IirState **, const float *, int32_t, const float *, uint8_t *))
{
  // delay is not tested. The body takes it as given.
  if (!taps || !state || !mem)
    return EngineNullPointer;
  if (n < 1)
    return EngineBadFilterOrder;
  return body(state, taps, n, delay, mem);
}

} // namespace

extern "C" {

int32_t IirBiquadStateSizeCore_Generic(int32_t n, int32_t * size)
{
  return StateSize(n, size, 80, 0);
}

int32_t IirBiquadStateSizeCore_Sse2(int32_t n, int32_t * size)
{
  return StateSize(n, size, 4216, 160);
}

int32_t IirBiquadStateSizeCore_Ssse3(int32_t n, int32_t * size)
{
  return StateSize(n, size, 4240, 288);
}

int32_t IirBiquadGetStateSize_Generic(int32_t n, int32_t * size)
{
  return GetStateSize(n, size, IirBiquadStateSizeCore_Generic);
}

int32_t IirBiquadGetStateSize_Sse2(int32_t n, int32_t * size)
{
  return GetStateSize(n, size, IirBiquadStateSizeCore_Sse2);
}

int32_t IirBiquadGetStateSize_Ssse3(int32_t n, int32_t * size)
{
  return GetStateSize(n, size, IirBiquadStateSizeCore_Ssse3);
}

int32_t IirBiquadInit_Generic(IirState ** state, const float * taps, int32_t n, const float * delay, uint8_t * mem)
{
  return Init(state, taps, n, delay, mem, IirBiquadInitBody_Generic);
}

int32_t IirBiquadInit_Sse2(IirState ** state, const float * taps, int32_t n, const float * delay, uint8_t * mem)
{
  return Init(state, taps, n, delay, mem, IirBiquadInitBody_Sse2);
}

int32_t IirBiquadInit_Ssse3(IirState ** state, const float * taps, int32_t n, const float * delay, uint8_t * mem)
{
  return Init(state, taps, n, delay, mem, IirBiquadInitBody_Ssse3);
}

}
