// The conjugate-structure gain codebooks: rows of (pitch-gain component,
// code-gain correction component). The first codebooks rise in their second
// component, the second ones in their first.
//
// G729GainSearchTable: the rows laid out for four-lane searches, in floats:
// the first codebook's pitch components, each repeated in four lanes
// (8 x 4), its corrections likewise (8 x 4); for each start row s = 0 .. 8
// of the second codebook 16 floats with the pitch components of rows s ..
// 15 then zeros (9 x 16), the corrections likewise (9 x 16); the codes
// 0 .. 31; the largest float in four lanes.
#pragma once

#include "codec-engine/core/dispatch.h"

enum
{
  G729GainSearchFirstPitch = 0,
  G729GainSearchFirstCorrection = 32,
  G729GainSearchSecondPitch = 64,
  G729GainSearchSecondCorrection = 64 + 144,
  G729GainSearchCodes = 64 + 288,
  G729GainSearchLargest = 64 + 288 + 32,
  G729GainSearchTableSize = 64 + 288 + 32 + 4
};

ENGINE_EXTERN_C_BEGIN
extern const float G729GainCodebook1[8 * 2];        // 3 bits
extern const float G729GainCodebook2[16 * 2];       // 4 bits
extern const float G729GainCodebook1Small[8 * 2];   // the 6.4 kbit/s pair
extern const float G729GainCodebook2Small[8 * 2];
extern const float * const G729GainSearchTable;
ENGINE_EXTERN_C_END
