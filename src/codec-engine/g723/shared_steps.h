// Frame steps that the G.723.1 encoder and decoder share: LSP interpolation,
// the SID gain quantiser and the comfort-noise excitation.
#pragma once

#include "codec-engine/g723/bitstream.h"
#include "codec-engine/g723/coder_tables.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum
{
  G723LpcSetSize = G723LpcOrder + 1,   // 4096, then the ten coefficients
  G723NoiseSeedStart = 12345
};

// The four subframes' LPC sets from the previous and the current LSPs:
// subframe i takes (i + 1)/4 of the current vector.
void G723InterpolateLsp(const int16_t * lsp, const int16_t * prevLsp, int16_t lpc[G723Subframes][G723LpcSetSize]);

// (v * value) / 2^15 for a 32-bit v and a 16-bit value, saturated.
int32_t G723MulLongShort(int32_t v, int16_t value);

// The 6-bit SID gain index of count (1..3) frame energies with their
// shifts, or with count 0 of the one energy estimate kept after speech.
int16_t G723QuantizeSidGain(const int16_t * energies, const int16_t * shifts, int32_t count);
int16_t G723DecodeSidGain(int16_t index);

// The comfort-noise excitation of one frame: random lags, gains, grids,
// signs and pulse positions from *seed, the adaptive contribution from the
// 145 history samples in front of excitation, pulses scaled to the energy
// of gain. Fills excitation[145 .. 385) and the random parameters.
void G723RandomExcitation(int16_t * seed, int16_t * excitation, int16_t gain, int32_t rate, G723FrameParams * params);

#ifdef __cplusplus
}
#endif
