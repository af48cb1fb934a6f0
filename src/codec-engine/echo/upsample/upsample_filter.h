// The frequency-shift filter of the canceller's modes 1 and 2: every
// component of a block moves up by a thousandth of the sample rate (upsample
// by 4, band-pass FIR, cosine modulation, fixed-point low-pass, decimation).
#pragma once

#include "codec-engine/echo/fir/fir.h"

#include <stdint.h>

// Carved by a mode in its own state; the buffers and the FIR state follow
// at fixed places (EcUpsampleFilterGetSize).
typedef struct EcUpsampleFilterState
{
  int32_t blockSamples;           // n, at most 250
  int32_t phaseIndex;             // 0 .. 4000 in the cosine period
  int16_t * stuffedBuffer;        // 4n samples
  int32_t * wideBuffer;           // 4n values
  FirState * firState;
  int16_t firDelayLine[64];
  int32_t biquadCoefficients[12]; // two sections b0 b1 b2 a0 a1 a2, Q30
  int32_t biquadDelays[12];       // six words a section
} EcUpsampleFilterState;

// The bytes a state for blocks of n samples needs; FirGetStateSizeI16's
// status.
int32_t EcUpsampleFilterGetSize(int32_t n, int32_t * size);

// Lays the state out in memory of that size (16-byte aligned) and starts it
// at phase 0 with silent history; FirInitI16's status.
int32_t EcUpsampleFilterInit(EcUpsampleFilterState * state, int32_t n);

// Filters n samples from in to out (may be the same); 0.
int32_t EcUpsampleFilterBlock(EcUpsampleFilterState * state, const int16_t * in, int16_t * out);

// The steps of a block: the modulation of the stuffed block into the wide
// buffer, and the cascade of Q30 sections over count values in place.
void EcUpsampleModulate(EcUpsampleFilterState * state);
void EcFixedBiquadCascade(int32_t * x, int32_t count, const int32_t * coefficients, int32_t * delays,
                          int32_t sections);
