// The tables of the G.729 frame coder beyond those of its primitives.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const float G729AnalysisWindow[240];
extern const float G729LagWindow[12];          // lags 1..12
extern const int32_t G729GainMap1[8];           // codebook row -> transmitted code
extern const int32_t G729GainInverseMap1[8];
extern const int32_t G729GainMap2[16];
extern const int32_t G729GainInverseMap2[16];
extern const float G729GainPreselectCoefficients[4];   // first stage 2, second stage 2
extern const float G729GainThresholds1[4];
extern const float G729GainThresholds2[8];
extern const float G729GainPrediction[4];       // MA coefficients, newest energy first
extern const float G729SidGainTable[32];
extern const float G729VadSlopes[14];
extern const float G729VadOffsets[14];
extern const float G729VadLowBand[13];
extern const int32_t G729LowRateGainMap1[8];    // 6.4 kbit/s codebook row -> transmitted code
extern const int32_t G729LowRateGainInverseMap1[8];
extern const int32_t G729LowRateGainMap2[8];
extern const int32_t G729LowRateGainInverseMap2[8];
extern const float G729LowRateGainPreselectCoefficients[4];
extern const float G729LowRateGainThresholds1[2];
extern const float G729LowRateGainThresholds2[2];
extern const int32_t G729LowRatePulseGrayDecode[32];   // transmitted code -> position table index
extern const float G729PhaseDispersionStrong[40];
extern const float G729PhaseDispersionMedium[40];
extern const float G729BackwardLagWindow[30];          // lags 1..30
// Row r - 1 holds fraction r / 8; a row's taps run from the later samples
// to the earlier (tap 2, or 8, on the sample at the integer delay).
extern const float G729PostfilterInterpolationShort[7 * 4];
extern const float G729PostfilterInterpolationLong[7 * 16];

#ifdef __cplusplus
}
#endif
