// The G.723.1 decoder: its record, the entry operations and the frame
// decoder with concealment of lost frames, comfort noise and the pitch and
// formant post-filters. The record and its scratch area live in memory the
// caller provides.
#pragma once

#include "codec-engine/g723/coder_tables.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum G723CoderStatus
{
  G723NullPointer = -3,
  G723BadSize = -4,
  G723BadTag = -5,
  G723ScratchBytes = 5160,
  G723DecoderTag = 0xDEC723,
  G723DecoderPostfilter = 1   // decoder flag bit 0
};

// The head that encoder and decoder records share.
typedef struct G723CoderHead
{
  int32_t size;                         // bytes of the record; below 1: unusable
  int32_t tag;
  int32_t flags;
  int32_t mode;                         // bit 0: rate of the last (active) frame
} G723CoderHead;

typedef struct G723DecoderState
{
  G723CoderHead head;
  int16_t excitation[G723PitchMax];
  int16_t postfilterMemory[2 * G723LpcOrder];
  int16_t prevLsp[G723LpcOrder];
  int16_t erasureCount;                 // 0..3
  int16_t interpolationGain;            // of unvoiced concealment
  int16_t synthesisMemory[G723LpcOrder];
  int16_t interpolationIndex;           // lag of voiced concealment, 0 unvoiced
  int16_t erasureSeed;
  int16_t sidLsp[G723LpcOrder];
  int16_t tiltMemory;
  int16_t postfilterGain;
  int16_t noiseGain;                    // comfort-noise gain; after speech the energy estimate's shift
  int32_t prevFrameType;
  int16_t sidGain;                      // after speech the energy estimate
  int16_t noiseSeed;
  uint8_t * scratchStart;
  uint8_t * scratchCurrent;
  uint8_t * scratchEnd;
} G723DecoderState;

int32_t G723GetScratchSize(int32_t * size);
int32_t G723GetDecoderStateSize(int32_t * size);
int32_t G723DecoderAttachScratch(G723DecoderState * state, void * scratch);
int32_t G723DecoderInit(G723DecoderState * state, int32_t postfilter);

// Replaces the flags word of an encoder or decoder record (no check).
void G723SetFlags(G723CoderHead * record, int32_t flags);

// Decodes one frame (G723FrameBytes(bytes[0]) bytes, not read when
// badFrame is set) into 240 samples; a non-zero badFrame conceals a lost
// frame.
int32_t G723DecodeFrame(G723DecoderState * state, const uint8_t * bytes, int16_t badFrame, int16_t * out);

#ifdef __cplusplus
}
#endif
