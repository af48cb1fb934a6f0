// Sizes and numeric tables of the iLBC speech coder.
#pragma once

namespace ilbc {

enum
{
  kOrder = 10,                 // LPC order
  kSubLength = 40,             // samples per subframe
  kStateBlockLength = 80,      // the two subframes that hold the start state
  kMaxBlockLength = 240,
  kMaxSubframes = 6,
  kMaxCodedSubblocks = 4,      // 40-sample subframes outside the start block
  kMaxLpcSets = 2,
  kMaxStateLength = 58,
  kLookback = 60,              // samples of the previous frame in the LPC window
  kLpcBufferLength = kLookback + kMaxBlockLength,
  kWindowLength = 240,
  kStages = 3,                 // stages of each codebook search
  kCodebookMemory = 147,       // codebook memory of the 40-sample subframes
  kStateCodebookMemory = 85,   // codebook memory of the rest of the start block
  kCodebookFilterLength = 8,
  kCodebookFilterDelay = 4,
  kAugmentedVectors = 20,      // lags 20 to 39 of a 40-sample target
  kMaxCodebookSize = 256,
  kLsfSplits = 3,
  kLsfCodebookValues = 64 * 3 + 128 * 3 + 128 * 4,
  kParameterRows = 52,         // rows of a bit-class table
  kEnhancerBlock = 80,
  kEnhancerBufferLength = 640,
  kEnhancerBlocks = kEnhancerBufferLength / kEnhancerBlock,
  kMinPitch = 20,
  kMaxPitch = 120,
  kMaxFrameBytes = 50
};

// Bandwidth expansion of the analysed filter before it becomes LSFs, and of
// the perceptual weighting filter. The synthesis filters are the quantised
// LSFs' own: expanding them once more would make a filter that no other
// decoder of these frames uses.
const float kAnalysisChirp = 0.9025f;
const float kWeightingChirp = 0.4222f;

// LSF stability: minimum distance of neighbours (50 Hz), the lowest and the
// highest LSF (radians).
const float kLsfMinDistance = 0.039f;
const float kLsfMinimum = 0.01f;
const float kLsfMaximum = 3.14f;

// Normalised frequencies that stand in for the ends of the LSF range when the
// root search fails.
const float kLsfFallbackFirst = 0.022f;
const float kLsfFallbackLast = 0.499f;

// Start state: the linear maximum of a scale level is 10^level / 4.5.
const float kStateScaleDivisor = 4.5f;

// The gain of a later codebook stage is quantised relative to the previous
// stage's, never to less than this.
const float kMinGainScale = 0.1f;

const float kEnhancerAlpha = 0.05f;   // allowed distance of an enhanced block

extern const float kLsfMean[kOrder];
extern const float kLsfCodebook[kLsfCodebookValues];
extern const int kLsfSplitDimension[kLsfSplits];
extern const int kLsfSplitSize[kLsfSplits];
extern const float kLsfWeights20ms[4];
extern const float kLsfWeights30ms[6];
extern const float kLsfSearchSteps[4];
extern const float kStateLevels[8];
extern const float kStateScaleLevels[64];
extern const float kGainLevels3[8];
extern const float kGainLevels4[16];
extern const float kGainLevels5[32];
extern const float kCodebookFilter[kCodebookFilterLength];
extern const int kSearchRange[5][kStages];
extern const float kHannWindow[kWindowLength];
extern const float kAsymmetricWindow[kWindowLength];
extern const float kLagWindow[kOrder + 1];
extern const float kInputHighPass[2][3];
extern const float kOutputHighPass[2][3];
extern const float kDownsamplingFilter[7];
extern const float kEnhancerPolyphase[4][7];
extern const float kStartBlockWeights[5];
extern const float kEnergyRamp[5];

// Bits of each frame parameter in protection classes 1, 2 and 3.
extern const unsigned char kBitClasses20ms[kParameterRows][3];
extern const unsigned char kBitClasses30ms[kParameterRows][3];

} // namespace ilbc
