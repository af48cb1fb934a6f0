// The G.723.1 bitstream: one frame's parameters and the packing between them
// and the frame's bytes.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum G723FrameType
{
  G723FrameUntransmitted = 0,
  G723FrameActive = 1,
  G723FrameSid = 2
};

enum G723Rate
{
  G723Rate63 = 0,   // 6.3 kbit/s, multipulse excitation
  G723Rate53 = 1    // 5.3 kbit/s, algebraic excitation
};

enum
{
  G723MaxFrameBytes = 24
};

// The parameters of one frame: filled by the encoder or the unpacker, read
// by the packer or the decoder.
typedef struct G723FrameParams
{
  int16_t badFrame;         // 1: the frame is lost or damaged
  int32_t frameType;        // G723FrameType
  int32_t rate;             // G723Rate
  int32_t lspIndex;         // three 8-bit codebook indices, band 0 highest
  int16_t pitchLag[2];      // open-loop lags of the half-frames, 18..141
  int16_t lagOffset[4];     // 0..3 in the odd subframes, 1 in the even ones
  int16_t adaptiveGain[4];  // adaptive-codebook gain indices
  int16_t fixedGain[4];     // 0..23; in a SID frame [0] is the SID gain index
  int16_t grid[4];
  int16_t pulseTrain[4];    // 6.3 kbit/s only
  int16_t signs[4];
  int32_t positions[4];
} G723FrameParams;

// The bytes of a frame whose first byte is given: 24, 20, 4 or 1 by its two
// low bits.
int32_t G723FrameBytes(uint8_t first);

// Reads count (0..32) bits at *bit of bytes, least significant first, and
// advances *bit.
uint32_t G723ReadBits(const uint8_t * bytes, int32_t * bit, int32_t count);

// Fills params from one frame of G723FrameBytes(bytes[0]) bytes; fields
// out of range set params->badFrame. The other fields of params are left
// for the caller to clear.
void G723UnpackFrame(const uint8_t * bytes, G723FrameParams * params);

// Writes params as one frame; returns its byte count.
int32_t G723PackFrame(const G723FrameParams * params, uint8_t * bytes);

#ifdef __cplusplus
}
#endif
