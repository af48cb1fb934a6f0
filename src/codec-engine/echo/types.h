// Types and statuses the canceller's routines share.
#pragma once

#include <stdint.h>

// A complex value of two floats, real part first; a spectrum is an array of
// them, bin i at index i.
typedef struct ComplexF32
{
  float re;
  float im;
} ComplexF32;

// The same of two doubles.
typedef struct ComplexF64
{
  double re;
  double im;
} ComplexF64;

// Statuses of the canceller's core routines besides EngineOk.
enum
{
  EcWarningZero = 4,      // results written; a reciprocal with floor 0 met a zero
  EcBadCount = -5,        // a count below 1, or a kind out of range
  EcBadLength = -6,       // a length or count below 1, or a negative step
  EcBadRateOrSize = -7,   // a rate, preset, partition count or step constant out of range
  EcNullPointer = -8,
  EcBadBiquad = -10,      // a biquad section with a0 or b0 equal to 0
  EcBadShift = -13,       // a negative shift
  EcBadLevelOrder = -18,  // a pair of levels out of order
  EcBadLevel = -19,       // a negative level or floor
  EcBadTapCount = -26,    // a filter of fewer than one tap
  EcBadBinCount = -119    // bins outside 1 .. 4097
};
