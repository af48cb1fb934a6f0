// The noise-suppression gain of the canceller's mode 2, per bin of a 33-bin
// integer spectrum, in a software floating-point format.
#pragma once

#include <stdint.h>

// m / 32768 * 2^e; normalised mantissas lie in 16384 .. 32767, zero is a
// zero mantissa.
typedef struct EcPseudoFloat
{
  int32_t exponent;
  int32_t mantissa;
} EcPseudoFloat;

enum
{
  EcSpectralGainBins = 33
};

typedef struct EcSpectralGainState
{
  EcPseudoFloat noisePower[EcSpectralGainBins];
  EcPseudoFloat speechPower[EcSpectralGainBins];
  EcPseudoFloat constants[9]; // 1.0, 0.996, 0.004, 0.98, 0.02, 0.8, 0.2, 0.998, 0.002
} EcSpectralGainState;

// The largest r with r^2 <= x found greedily over the steps 65535, 32767,
// ..., 1 (so it may fall short of the exact root: 4 gives 1).
uint16_t EcSqrt16(uint32_t x);

EcPseudoFloat EcPseudoFloatSqrt(int32_t exponent, int32_t mantissa);

// Clears both power estimates and stores the constants; 0.
int32_t EcSpectralGainInit(int32_t ignored, EcSpectralGainState * state);

// Updates the estimates from the 33 complex bins (real, imaginary pairs)
// and, when apply is 1, scales each bin by its gain (0.125 .. 1.0 in Q14);
// freeze keeps the noise estimate. 0.
int32_t EcSpectralGain(EcSpectralGainState * state, int32_t * bins, int32_t freeze, int32_t apply);

// Mode 2's names for the two: EcBinGainInit(state) is
// EcSpectralGainInit(0, state), EcBinGainUpdate(state, bins, talk, gate) is
// EcSpectralGain(state, bins, talk, gate).
int32_t EcBinGainInit(EcSpectralGainState * state);
int32_t EcBinGainUpdate(EcSpectralGainState * state, int32_t * bins, int32_t freeze, int32_t apply);
