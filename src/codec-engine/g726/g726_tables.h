// The constant tables of the G.726 coder, shared by every slot. The per-rate
// rows hold the first half of each symmetric row (entry 2^n - 1 - k equals
// entry k); rows are indexed by the rate index 0..3.
#pragma once

#include "codec-engine/core/dispatch.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

extern const int16_t G726DecisionLevels[4][15];      // ascending, log domain
extern const int16_t G726DecisionLevelCounts[4];
extern const int16_t G726ReconstructionLevels[4][16]; // -2048: a zero magnitude
extern const int32_t G726ScaleMultipliers[4][16];
extern const int16_t G726SpeedWeights[4][16];
extern const int16_t BitLengthTable[256];            // significant bits of v
extern const int16_t MuLawExpandTable[256];
extern const int16_t ALawExpandTable[256];
extern const uint8_t MuLawNextLower[256];
extern const uint8_t MuLawNextHigher[256];
extern const uint8_t ALawNextLower[256];
extern const uint8_t ALawNextHigher[256];

ENGINE_EXTERN_C_END
