// The G.729 frame layouts: fields packed most significant bit first, one
// after another, unused bits at the end zero.
//
// SID frame (type 1): MA switch 1, first stage 5, second stage 4, energy 5.
// 6.4 kbit/s frame (type 2): LSP 8 and 10, lag 8, positions 9, signs 2,
// gains 6, relative lag 4, positions 9, signs 2, gains 6.
// 8 kbit/s frame (type 3): LSP 8 and 10, lag 8, parity 1, positions 13,
// signs 4, gains 7, relative lag 5, positions 13, signs 4, gains 7.
// 11.8 kbit/s frame (type 4), two mode bits first. Forward (00): LSP 8 and
// 10, lag 8, parity 1, five 7-bit tracks, gains 7, relative lag 5, five
// tracks, gains 7. Backward (any other value): lag 8, parity 1, pulses 13
// and 10, three tracks, gains 7, relative lag 5, pulses 13 and 10, three
// tracks, gains 7.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum
{
  G729SpeechFields = 11,
  G729SidFields = 4,
  G729LowRateFields = 10,
  G729HighRateForwardFields = 18,
  G729HighRateBackwardFields = 16
};

extern const int32_t G729SpeechFieldBits[G729SpeechFields];
extern const int32_t G729SidFieldBits[G729SidFields];
extern const int32_t G729LowRateFieldBits[G729LowRateFields];
extern const int32_t G729HighRateForwardFieldBits[G729HighRateForwardFields];
extern const int32_t G729HighRateBackwardFieldBits[G729HighRateBackwardFields];

// n bits (1..32) at *cursor from bit *bit (0 = most significant), both
// advanced.
uint32_t G729ReadBits(const uint8_t ** cursor, int32_t * bit, int32_t n);
// Parity of an 8-bit first-subframe lag index: 1 - xor of bits 2..7.
int32_t G729PitchParity(int32_t index);
// Modes 0 and 1 -> 1, 2 -> 0, 3 -> 2, others -1.
int32_t G729ModeRateIndex(int32_t mode);
// Bytes of a frame type (-1..4), -1 outside.
int32_t G729FrameBytes(int32_t type);
// Packs the fields of a frame of type 1 to 4 (values masked to their
// widths; fields[0] of type 4 the mode bits); returns the bytes written, 0
// for other types.
int32_t G729PackFrame(int32_t type, const int32_t * fields, uint8_t * out);
// Unpacks the fields of a frame of type 1 to 4; returns the field count.
int32_t G729UnpackFrame(int32_t type, const uint8_t * bytes, int32_t * fields);

#ifdef __cplusplus
}
#endif
