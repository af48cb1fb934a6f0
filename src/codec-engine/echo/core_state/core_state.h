// The residual stage's record, EcCoreState: the spectral analysis of the
// latest 128 samples, the latched reference, the gains with their hold
// counts and the output smoothing windows, and two sample histories. A
// fixed part of 4928 bytes (32-bit pointers) is followed by a tail: the
// order-7 real-transform specification, its work area and the two
// histories, each at a multiple of 32 bytes from the record's start. The
// record points into itself and must not move after EcCoreInit.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"
#include "codec-engine/echo/types.h"
#include "codec-engine/realfft/real_spec.h"

#include <stddef.h>
#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

enum
{
  EcCoreBins = 65,
  EcCoreWindowCount = 9,
  EcCoreFixedBytes = 4928
};

typedef struct EcCoreState
{
  FftRealSpec * FftSpec;
  uint8_t * FftWork;
  float * SmoothWindows[EcCoreWindowCount];   // window i has 2i + 1 taps
  float * PrimaryHistory;
  float * SecondaryHistory;
  double LatchedPower[EcCoreBins];
  double InversePower[EcCoreBins];
  double InverseBandPower[EcCoreBins];
  double PowerSpectrum[EcCoreBins];
  double SmoothedRatio[EcCoreBins];
  float Spectrum[2 * EcCoreBins];
  float OverlapBuffer[64];
  float SmoothedBandRatio[EcCoreBins];
  float AnalysisFrame[128];
  float BlockHistory[32];
  float WindowTaps[81];
  double InputEnergy;
  double RunReferencePower;
  double SpectralMean;
  double InputEnergyInverse;
  double WindowIndexSmoothed;
  float LowBinGainFloor;
  float GainFloor;
  float NearLevel;
  float BlockAttenuation;
  float PowerSmoothing;
  float PowerSmoothingRest;
  float StabilityRatio;
  float GainScale;
  float DelayedInputPower;
  float OutputPower;
  float FadeLength;
  float SecondHoldGain;
  float HoldGain;
  float FadeGain;
  int32_t ConfirmTarget;
  int32_t ConfirmCount;
  int32_t BandEdgeLow;
  int32_t BandEdgeHigh;
  int32_t PrimaryHistoryLength;
  int32_t PrimaryHistoryFill;
  int32_t SpectrumReady;
  int32_t ZeroCrossLimit;
  int32_t SampleRate;
  int32_t SecondaryHistoryLength;
  int32_t SecondaryHistoryFill;
  int32_t HoldCount;
  int32_t SecondHoldCount;
  int32_t PresetSettled;
  int32_t EnergyLength;
  int32_t HistoryLength;
  int32_t ConfirmExtensionMax;
  int32_t PeakWindowWidth;
  int32_t LowZeroCrossLimit;
  int32_t BandSumWidth;
  int32_t BandSizes[3];
  float BandSizeInverse[3];
  float GainHistory[4];
  float ReportedOffset;
  float OffsetEstimate;
  float RiseFactor;
  int32_t PresetNumber;
  int32_t Kind;
  int32_t SecondaryBlockEnergy;
  int32_t PrimaryBlockEnergy;
  int32_t DominanceTenths;
  int32_t AboveFloorTenths;
} EcCoreState;

// The tail's offset: 4928 bytes with 32-bit pointers; wider pointers make
// the fixed part longer, and the tail follows it at the next multiple of 32.
#define EC_CORE_TAIL_OFFSET \
  ((int32_t)(sizeof(EcCoreState) <= (size_t)EcCoreFixedBytes ? (size_t)EcCoreFixedBytes \
                                                             : (sizeof(EcCoreState) + 31) / 32 * 32))

// EcCoreGetSize(rate, size): the record's bytes at 8000, 16000, 22050 or
//   32000 Hz. EcNullPointer, then EcBadRateOrSize.
// EcCoreInit(rate, core): lays the record out, loads preset 5, kind 1; the
//   result is the specification's build status. The same statuses.
// EcCoreSetPreset(preset, core): loads preset 0 .. 5 (0 only switches the
//   spectral stage off). EcNullPointer, then EcBadRateOrSize.
// EcCoreSetKind(kind, core): the output smoothing: +1 none, 0 the widest
//   window, -1 the smoothed choice. EcNullPointer, then EcBadCount.
// SetF64_<copy>(value, p, n): p[i] = value bit for bit. EcNullPointer, then
//   EcBadLength.
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/echo/core_state/core_state.def"
#undef ENGINE_KERNEL
#undef ENGINE_FAMILY

// The address of p as an integer, unchanged: aligning code moves p by
// (-address) & (a - 1). One routine for every copy.
uintptr_t PointerAsInteger(const void * p);

ENGINE_EXTERN_C_END
