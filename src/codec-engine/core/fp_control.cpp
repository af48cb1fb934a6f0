/*
 * Translates between the x87 control and status words and the abstract Fp* bits, and reads and
 * writes the x87 unit directly. FpControl reads the control word and converts it to abstract form.
 * It then merges the caller's bits under mask, converts the result back and loads it. Finally it
 * reports the word as the unit then holds it. The double helpers test the IEEE-754 bit pattern
 * instead of comparing values.
 */
#include "codec-engine/core/fp_control.h"

#include <string.h>

namespace {

// x87 control word fields.
const uint16_t x87ExceptionMasks = 0x003F;
const uint16_t x87Precision = 0x0300;
const uint16_t x87Rounding = 0x0C00;
const uint16_t x87Infinity = 0x1000;

// The abstract exception bits in the order of the x87 flags: invalid,
// denormal, zero divide, overflow, underflow, precision.
const uint32_t abstractExceptions[6] = {
  FpMaskInvalid, FpMaskDenormal, FpMaskZeroDivide, FpMaskOverflow, FpMaskUnderflow, FpMaskInexact
};

// Bit i of the x87 field maps to abstractExceptions[i]. For example, 0x05, which is invalid plus
// zero divide, gives FpMaskInvalid | FpMaskZeroDivide.
uint32_t AbstractExceptions(uint16_t x87Bits)
{
  uint32_t bits = 0;
  for (int i = 0; i < 6; ++i)
    if (x87Bits & (1u << i))
      bits |= abstractExceptions[i];
  return bits;
}

uint16_t X87Exceptions(uint32_t bits)
{
  uint16_t x87Bits = 0;
  for (int i = 0; i < 6; ++i)
    if (bits & abstractExceptions[i])
      x87Bits |= static_cast<uint16_t>(1u << i);
  return x87Bits;
}

uint32_t AbstractControl(uint16_t word)
{
  // The x87 precision field is 0 for single, 1 reserved, 2 for double and 3 for extended. The
  // reserved value reads as 24-bit.
  static const uint32_t precisions[4] = { FpPrecision24, FpPrecision24, FpPrecision53, FpPrecision64 };
  uint32_t control = AbstractExceptions(word & x87ExceptionMasks);
  // The rounding field moves from bits 10-11 to abstract bits 8-9.
  control |= static_cast<uint32_t>((word & x87Rounding) >> 10) << 8;
  control |= precisions[(word & x87Precision) >> 8];
  if (word & x87Infinity)
    control |= FpInfinityAffine;
  return control;
}

uint16_t X87Control(uint32_t control)
{
  uint16_t word = X87Exceptions(control);
  word |= static_cast<uint16_t>(((control >> 8) & 3) << 10);
  // Only the 53-bit and 24-bit flags decide. Any combination other than exactly one of them loads
  // extended precision, 0x0300.
  switch (control & (FpPrecision53 | FpPrecision24)) {
    case FpPrecision24: break;
    case FpPrecision53: word |= 0x0200; break;
    default: word |= 0x0300; break;
  }
  if (control & FpInfinityAffine)
    word |= x87Infinity;
  return word;
}

uint64_t Bits(double value)
{
  uint64_t bits;
  memcpy(&bits, &value, sizeof bits);
  return bits;
}

const uint64_t exponentMask = UINT64_C(0x7FF0000000000000);
const uint64_t fractionMask = UINT64_C(0x000FFFFFFFFFFFFF);

} // namespace

extern "C" {

uint16_t GetX87ControlWord(void)
{
  uint16_t word;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  return word;
}

uint16_t GetX87StatusWord(void)
{
  uint16_t word;
  __asm__ volatile("fnstsw %0" : "=m"(word));
  return word;
}

uint16_t SetX87ControlBits(uint16_t value, uint16_t mask)
{
  const uint16_t old = GetX87ControlWord();
  // Bits outside mask keep their current value, and the old word is returned so the caller can
  // restore it.
  const uint16_t word = static_cast<uint16_t>((old & ~mask) | (value & mask));
  __asm__ volatile("fldcw %0" : : "m"(word));
  return old;
}

uint16_t ReadAndClearX87Status(void)
{
  const uint16_t word = GetX87StatusWord();
  // The flags are cleared only after they have been read.
  __asm__ volatile("fnclex");
  return word;
}

uint32_t FpControl(uint32_t value, uint32_t mask)
{
  mask &= FpControlAll;
  const uint32_t control = (AbstractControl(GetX87ControlWord()) & ~mask) | (value & mask);
  // 0x1F3F is the exception masks 0x3F plus precision 0x300, rounding 0xC00 and infinity 0x1000,
  // so every other bit of the control word is kept.
  SetX87ControlBits(X87Control(control), 0x1F3F);
  // Read back, so the answer shows what the unit actually holds, not what was asked for.
  return AbstractControl(GetX87ControlWord());
}

uint32_t FpStatus(void)
{
  return AbstractExceptions(GetX87StatusWord() & x87ExceptionMasks);
}

uint32_t FpClearStatus(void)
{
  return AbstractExceptions(ReadAndClearX87Status() & x87ExceptionMasks);
}

bool IsNanF64(double value)
{
  const uint64_t bits = Bits(value);
  // A NaN has an all-ones exponent and a non-zero fraction. An infinity has the same exponent with
  // a zero fraction.
  return (bits & exponentMask) == exponentMask && (bits & fractionMask) != 0;
}

bool IsFiniteF64(double value)
{
  return (Bits(value) & exponentMask) != exponentMask;
}

int32_t TruncateToInt32(double value)
{
  // Truncation toward zero keeps every value strictly between -2^31-1 and 2^31 in range. Values
  // outside that range, and NaN, which fails both comparisons, give INT32_MIN.
  if (!(value > -2147483649.0 && value < 2147483648.0))
    return INT32_MIN;
  return static_cast<int32_t>(value);
}

} // extern "C"
