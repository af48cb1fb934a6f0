// The G.723.1 frame encoder: 240 samples into one 24-byte frame at 6.3
// kbit/s or one 20-byte frame at 5.3 kbit/s, and the steps of its voice path
// that tests reach on their own.
#pragma once

#include "codec-engine/g723/bitstream.h"
#include "codec-engine/g723/encoder_state.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Encodes 240 samples with the rate index (0: 6.3 kbit/s; 1: 5.3 kbit/s;
// other values keep the rate of the mode word) into bytes (room for 24).
// Returns 0, -3 for a null argument or no scratch area, -4 for a size word
// below 1, -5 for a foreign tag. Nothing changes on a failure.
int32_t G723EncodeFrame(G723EncoderState * state, const int16_t * input, int16_t rate, uint8_t * bytes);

// Keeps the 15 newest sine-detector bits; -1 when 14 or 15 of them are set
// (a tone), else 1.
int16_t G723SineDetect(G723EncoderState * state);

// Moves the frame autocorrelation history one frame back and stores the sum
// of the four subframes' autocorrelations, aligned to one shift, as newest.
void G723UpdateFrameAcf(G723EncoderState * state, const int16_t acf[G723Subframes][G723LpcOrder + 1],
                        const int16_t shifts[G723Subframes]);

// The autocorrelation rows aligned to the smallest shift plus 14 and
// summed, then brought back to 16 bits: the 11 sums and their shift.
void G723SumAlignedAcf(const int16_t (*acf)[G723LpcOrder + 1], const int16_t * shifts, int32_t count, int16_t * sum,
                       int16_t * sumShift);

// Left shifts that bring v's top bit (or, negative, its top zero) to bit 30;
// 0 for 0.
int32_t G723NormShift32(int32_t v);

// target += (8192 - (impulse * contribution)[i]) >> 14, saturated: the
// adaptive contribution filtered and removed from the target.
void G723SubtractAdaptiveContribution(const int16_t * impulse, const int16_t * contribution, int16_t * target);

// The fixed-codebook search of subframe s at the rate of params: target
// becomes the excitation vector, the codes go into params. At 5.3 kbit/s the
// lag offset and adaptive gain index of the subframe set the pitch
// sharpening, and the search spends the budget.
int32_t G723FixedCodebookSearch(int32_t lag, const int16_t * impulse, int16_t * target, G723FrameParams * params,
                                int32_t s, int16_t * budget);

// The filtered code of four pulses (signs +-1) through the impulse response,
// the 12-bit position code (position / 8, three bits per track) and the
// 4-bit sign code (bit t set for a positive pulse t). Positions 60..63
// contribute nothing.
void G723AcelpBuildCode(const int16_t * impulse, const int16_t * signs, const int16_t * positions, int16_t * filtered,
                        int32_t * positionCode, int16_t * signCode);

// The index of the nearest fixed-codebook gain level to the target's
// projection on the filtered code (which is shifted right by 3 in place); 0
// when they do not correlate positively.
int16_t G723AcelpGain(const int16_t * target, int16_t * filtered);

// Updates the five excitation-error estimates after a subframe of the given
// half-frame lag, lag offset and adaptive gain index.
void G723UpdateTaming(G723EncoderState * state, int32_t lag, int32_t offset, int32_t gainIndex, int32_t rate);

#ifdef __cplusplus
}
#endif
