// The floating-point control of the calling thread, classification of
// doubles, and the engine's float-to-integer truncation.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The x87 unit.
uint16_t GetX87ControlWord(void);
uint16_t GetX87StatusWord(void);
// Replaces the bits of the control word under mask; answers the old word.
uint16_t SetX87ControlBits(uint16_t value, uint16_t mask);
// Answers the status word and clears its exception flags.
uint16_t ReadAndClearX87Status(void);

// MXCSR, the SSE control and status register: only on processors with SSE.
uint32_t GetMxcsr(void);
// Replaces the bits under mask; answers the old value.
uint32_t SetMxcsrBits(uint32_t value, uint32_t mask);
// Sets the power-on value 0x1F80 (all exceptions masked, round to nearest);
// answers the old value.
uint32_t ResetMxcsr(void);
// Sets the rounding bits (mask 0x6000) from rounding, nothing else; answers
// the old value.
uint32_t SetMxcsrRounding(uint32_t rounding);

// The x87 control in a processor-independent form, the bits of the C
// runtime's _control87: exception masks, rounding, precision, infinity.
enum
{
  FpMaskInexact = 0x00000001,
  FpMaskUnderflow = 0x00000002,
  FpMaskOverflow = 0x00000004,
  FpMaskZeroDivide = 0x00000008,
  FpMaskInvalid = 0x00000010,
  FpMaskDenormal = 0x00080000,
  FpRoundNear = 0x00000000,
  FpRoundDown = 0x00000100,
  FpRoundUp = 0x00000200,
  FpRoundChop = 0x00000300,
  FpPrecision64 = 0x00000000,
  FpPrecision53 = 0x00010000,
  FpPrecision24 = 0x00020000,
  FpInfinityAffine = 0x00040000,
  FpControlAll = 0x000F031F
};

// Replaces the control bits under mask, in the abstract form; answers the new
// control.
uint32_t FpControl(uint32_t value, uint32_t mask);

// The x87 exception flags in the same form (FpMaskInvalid and so on, as
// status bits).
uint32_t FpStatus(void);
// Answers the flags and clears them.
uint32_t FpClearStatus(void);

bool IsNanF64(double value);      // quiet or signalling
bool IsFiniteF64(double value);

// The value truncated toward zero; values outside the 32-bit range and NaN
// give INT32_MIN, as the processor's conversions do. The floating-point
// control is left as it was. Engine copies that turn a computed float into an
// integer go through it.
int32_t TruncateToInt32(double value);

#ifdef __cplusplus
}
#endif
