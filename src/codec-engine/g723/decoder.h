// The G.723.1 decoder: its record, the entry operations and the frame
// decoder with concealment of lost frames, comfort noise and the pitch and
// formant post-filters. The record and its scratch area live in memory the
// caller provides.
#pragma once

#include "codec-engine/g723/bitstream.h"
#include "codec-engine/g723/coder_tables.h"
#include "codec-engine/g723/shared_steps.h"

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

// The steps of the frame decoder, on the record's state:
// G723FixedCodebookDecode(params, s, vec): the fixed-codebook vector of
//   subframe s from its codes: the pulses, then the pulse train (6.3 kbit/s)
//   or the pitch sharpening (5.3 kbit/s).
// G723ErasureInfo(state, exc, lag): after a good frame, normalises the 385
//   samples of excitation in place and keeps what concealment needs: the lag
//   of the best correlation of the last 120 samples near lag (0 when weak),
//   their energy and its shift.
// G723RegenerateErased(state, exc, out): a lost frame's 240 samples of
//   excitation from the kept lag (three quarters of the last period,
//   repeated) or, unvoiced, from noise; into out and behind the history.
// G723CngDecode(state, params, exc, lpc): comfort noise for a SID or
//   untransmitted frame: the 240 samples of excitation behind the 145 of
//   history in exc, and the four subframes' LPC sets.
// G723FormantPostfilter(state, sub, lpc): the formant post-filter, tilt
//   compensation and gain scaling of one 60-sample subframe with its ten LPC
//   coefficients.
void G723FixedCodebookDecode(const G723FrameParams * params, int32_t s, int16_t * vec);
void G723ErasureInfo(G723DecoderState * state, int16_t * exc, int32_t lag);
void G723RegenerateErased(G723DecoderState * state, int16_t * exc, int16_t * out);
void G723CngDecode(G723DecoderState * state, G723FrameParams * params, int16_t * exc,
                   int16_t (*lpc)[G723LpcSetSize]);
void G723FormantPostfilter(G723DecoderState * state, int16_t * sub, const int16_t * lpc);

// Decodes one frame (G723FrameBytes(bytes[0]) bytes, not read when
// badFrame is set) into 240 samples; a non-zero badFrame conceals a lost
// frame.
int32_t G723DecodeFrame(G723DecoderState * state, const uint8_t * bytes, int16_t badFrame, int16_t * out);

#ifdef __cplusplus
}
#endif
