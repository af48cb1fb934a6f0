// The G.723.1 coder's sizes and its constant tables other than the LSP
// quantiser's: adaptive- and fixed-codebook gains, pitch sharpening, the
// post-filters, comfort-noise gains, pulse position coding and the analysis
// windows of the encoder.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum
{
  G723LpcOrder = 10,
  G723Subframes = 4,
  G723SubframeLength = 60,
  G723FrameLength = 240,
  G723PitchMin = 18,
  G723PitchMax = 145,                  // the longest lag: the excitation history
  G723ExcitationLength = G723PitchMax + G723FrameLength,
  G723LpcWindowLength = 180,
  G723PitchGain85Entries = 85,
  G723PitchGain170Entries = 170,
  G723PitchGainEntryValues = 20,       // five taps, then 15 error-criterion weights
  G723PulseGainLevels = 24,
  G723MaxPulses = 6,
  G723PulsePositions = 30,             // the positions of one grid
  G723SidGainSegments = 3
};

// Five-tap pitch predictor gain vectors: taps g0..g4 (Q14), five energy-term
// weights, ten cross-term weights. The 85-entry table serves 6.3 kbit/s
// frames with lags below 58; G723PitchGainTables holds both, 85 first.
extern const int16_t G723PitchGainTable85[G723PitchGain85Entries * G723PitchGainEntryValues];
extern const int16_t G723PitchGainTable170[G723PitchGain170Entries * G723PitchGainEntryValues];
extern const int16_t * const G723PitchGainTables[2];

// Fixed-codebook (pulse amplitude) gain levels.
extern const int16_t G723PulseGainTable[G723PulseGainLevels];

// 5.3 kbit/s pitch sharpening per adaptive gain index: lag correction and
// gain (Q15); a lag that reaches 58 or more turns sharpening off.
extern const int16_t G723PitchSharpeningLag[G723PitchGain170Entries];
extern const int16_t G723PitchSharpeningGain[G723PitchGain170Entries];

// Formant post-filter factor powers (Q15): 0.65^k for the zeros, 0.75^k for
// the poles, k = 1..10.
extern const int16_t G723PostfilterZeroFactors[G723LpcOrder];
extern const int16_t G723PostfilterPoleFactors[G723LpcOrder];

// Pitch post-filter weight per rate (Q15): 6.3 kbit/s, then 5.3 kbit/s.
extern const int16_t G723PostfilterPitchWeight[2];

// SID gain quantiser: averaging factors (entry 0 for one stored energy,
// entries 1..3 for that many frame energies), segment upper bounds and the
// segments' base levels.
extern const int16_t G723SidGainAveragingFactors[4];
extern const int32_t G723SidGainBounds[G723SidGainSegments];
extern const int16_t G723SidGainBases[G723SidGainSegments];

// MP-MLQ position coding: row r, column j = C(29 - j, 5 - r); the number of
// position combinations and of pulses per subframe.
extern const int32_t G723CombinatorialTable[G723MaxPulses][G723PulsePositions];
extern const int32_t G723MpMlqPositionCodes[G723Subframes];
extern const int16_t G723MpMlqPulseCounts[G723Subframes];

// Encoder analysis: the LPC window (Q15), the lag window of the
// autocorrelation (Q15), the perceptual weighting powers 0.9^k and 0.5^k
// (Q15), the taming procedure's largest gain per gain vector, and the voice
// activity detector's threshold scales.
extern const int16_t G723LpcWindow[G723LpcWindowLength];
extern const int16_t G723LagWindow[G723LpcOrder];
extern const int16_t G723WeightingZeroFactors[G723LpcOrder];
extern const int16_t G723WeightingPoleFactors[G723LpcOrder];
extern const int16_t G723TamingGain85[G723PitchGain85Entries];
extern const int16_t G723TamingGain170[G723PitchGain170Entries];
extern const int16_t G723VadScaleTable[11];

#ifdef __cplusplus
}
#endif
