// The fixed-point operations of the G.723.1 speech primitives, once for the
// generic C and every SIMD level (static inline, C and C++ alike). Wrapping
// sums go through unsigned arithmetic, and no shift reaches the width of its
// operand.
#pragma once

#include <stdint.h>

static inline int16_t FxSat16(int64_t v)
{
  return (int16_t)(v > INT16_MAX ? INT16_MAX : v < INT16_MIN ? INT16_MIN : v);
}

static inline int32_t FxSat32(int64_t v)
{
  return (int32_t)(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
}

// The low 16 bits, as a signed value.
static inline int16_t FxLow16(int32_t v)
{
  return (int16_t)(uint16_t)(uint32_t)v;
}

// a + b and a * b modulo 2^32.
static inline int32_t FxWrapAdd(int32_t a, int32_t b)
{
  return (int32_t)((uint32_t)a + (uint32_t)b);
}

static inline int32_t FxWrapMul(int32_t a, int32_t b)
{
  return (int32_t)((uint32_t)a * (uint32_t)b);
}

// D: doubling with saturation.
static inline int32_t FxDouble(int32_t v)
{
  return v > 0x3FFFFFFF ? INT32_MAX : v < -0x40000000 ? INT32_MIN : v * 2;
}

// R: the upper half, rounded, saturated at the top.
static inline int16_t FxRoundHigh(int32_t v)
{
  return v >= 0x7FFF8000 ? INT16_MAX : (int16_t)((v + 0x8000) >> 16);
}

// N: the left shifts that bring the top bit of a positive value to bit 30
// (0 for anything not positive).
static inline int32_t FxNorm(int32_t v)
{
  int32_t n = 0;
  if (v <= 0)
    return 0;
  while (v < 0x40000000) {
    v <<= 1;
    ++n;
  }
  return n;
}

// v * 2^n for n in 0..31 with saturation; negative n shifts right
// (arithmetic; 31 or more leaves the sign).
static inline int32_t FxShiftSat32(int32_t v, int32_t n)
{
  if (n < 0)
    return v >> (n < -31 ? 31 : -n);
  if (n > 31)
    n = 31;
  return FxSat32((int64_t)v * ((int64_t)1 << n));
}

// v * 2^n for n >= 0, held to the 64-bit range (a shift above 62 counts as
// 62).
static inline int64_t FxShiftSat64(int64_t v, int32_t n)
{
  if (n <= 0)
    return v;
  const int32_t s = n > 62 ? 62 : n;
  const int64_t limit = (int64_t)1 << (62 - s);
  if (v >= limit)
    return INT64_MAX;
  if (v < -limit)
    return INT64_MIN;
  return v * ((int64_t)1 << s);
}

// The largest r of the bits 0x4000 down to 0x0002 with r * r <= v: a square
// root found by fourteen bisection steps, its lowest bit never set.
static inline int16_t FxSqrtBits(int64_t v)
{
  int32_t r = 0;
  for (int32_t b = 0x4000; b >= 2; b >>= 1)
    if ((int64_t)(r + b) * (r + b) <= v)
      r += b;
  return (int16_t)r;
}
