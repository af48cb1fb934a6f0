// Discontinuous transmission of the G.729 encoder: the autocorrelation
// history, the SID decision and parameters, and the comfort noise the far
// decoder will play, so that the encoder's memories stay in step with it.
#pragma once

#include "codec-engine/g729/coder/coder_state.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct G729DtxState
{
  float autocorr[11];
  float prevAutocorr[11];
  float sums[3][11];        // newest first
  float errorEnergies[2];   // current, previous
  int32_t parity;
  float noiseGain;
  int32_t changed;
  float sidLsp[10];
  float sidFilterAutocorr[11];
  int32_t energyCount;
  float sidGain;
  float sidDb;
  int32_t sinceSid;
} G729DtxState;

int32_t G729DtxStateSize(void);
void G729DtxInit(G729DtxState * dtx);
void G729DtxUpdateAutocorr(G729DtxState * dtx, const float * r, int32_t decision);
// An inactive frame of an encoder mode: params[0] 1 with the four SID fields
// behind it, or 0; 80 samples of comfort-noise excitation and the filters of
// both subframes. The SID filter's LSP are found on the coarse grid in mode
// 1, on the fine one in the others, as their speech frames do.
void G729DtxEncode(G729EncoderState * state, int32_t mode, float * excitation, float * aq, int32_t * params);
// The mode-1 inactive frame: DTX, then the weighted speech and the error
// filter memory of both subframes.
void G729AEncodeInactiveFrame(G729EncoderState * state, float * excitation, float * weightedSpeech,
                              const float * speech, int32_t * params);

#ifdef __cplusplus
}
#endif
