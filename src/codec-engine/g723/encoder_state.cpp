/*
 * Sizes, attaches and initialises the encoder record. In the caller's memory the voice-activity
 * record sits directly behind the main record, and the scratch area spans G723ScratchBytes from
 * the pointer given. Initialisation clears the record, reattaches any scratch area and writes the
 * start values the frame encoder reads.
 */
#include "codec-engine/g723/encoder_state.h"

#include "codec-engine/g723/lsp_tables.h"
#include "codec-engine/g723/shared_steps.h"
#include "codec-engine/g723/silence_coding.h"

#include <string.h>

namespace {

enum
{
  // The caller must provide both records back to back; init points vad just past the main record.
  StateBytes = sizeof(G723EncoderState) + sizeof(G723VadState),
  AcelpBudget = 120,
  AcfStartShift = 40,
  TamingStart = 4
};

} // namespace

extern "C" {

int32_t G723GetEncoderStateSize(int32_t * size)
{
  if (!size)
    return G723NullPointer;
  *size = StateBytes;
  return 0;
}

int32_t G723EncoderAttachScratch(G723EncoderState * state, void * scratch)
{
  if (!state || !scratch)
    return G723NullPointer;
  // Both cursors start at the area's beginning, and the end lies G723ScratchBytes (5160) further
  // on.
  state->scratchStart = state->scratchCurrent = static_cast<uint8_t *>(scratch);
  state->scratchEnd = state->scratchStart + G723ScratchBytes;
  return 0;
}

int32_t G723EncoderInit(G723EncoderState * state, int32_t flags)
{
  if (!state)
    return G723NullPointer;
  // Saved before the clear so an attached area survives reinitialisation.
  uint8_t * scratch = state->scratchStart;
  memset(state, 0, sizeof(*state));
  if (scratch)
    G723EncoderAttachScratch(state, scratch);
  state->head.size = StateBytes;
  state->head.tag = G723EncoderTag;
  state->head.flags = flags;
  // The unit impulse the frame encoder filters for each subframe's impulse response.
  state->unitImpulse[0] = 8192;
  state->pitchLags[0] = state->pitchLags[1] = G723SubframeLength;
  memcpy(state->prevLsp, G723LspMeanVector, sizeof(state->prevLsp));
  memcpy(state->sidLsp, G723LspMeanVector, sizeof(state->sidLsp));
  state->noiseSeed = G723NoiseSeedStart;
  state->prevFrameType = G723FrameActive;
  for (int16_t & shift : state->acfShifts)
    shift = AcfStartShift;
  state->acelpBudget = AcelpBudget;
  state->noiseInverseFilter[0] = 8192;
  // Starts at 4, the same base TamingWorst adds.
  for (int32_t & error : state->tamingErrors)
    error = TamingStart;
  state->vad = reinterpret_cast<G723VadState *>(state + 1);
  G723VadInit(state->vad, state->pitchLags);
  return 0;
}

} // extern "C"
