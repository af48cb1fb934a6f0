// The post-filter of the full decoder kinds (the G.729 post-filter with the
// 11.8 kbit/s adaptation of its factors) and the phase dispersion of 6.4
// kbit/s frames, with their records.
#pragma once

#include "codec-engine/g729/coder/coder_state.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum
{
  G729PostfilterHistory = 152   // residual kept for the long-term stage: lag 145 and 8 interpolation taps
};

// The post-filter record of the full kinds (1140 bytes).
typedef struct G729PostfilterRecord
{
  float numerator[32];          // A(z/gamma_n), coefficients past the order zero
  float synthesisMemory[30];    // 1/A(z/gamma_d), the newest output last
  float zeroMemory[30];
  float residual[G729PostfilterHistory + 40];   // history, then the current subframe
  float gainMemory;
} G729PostfilterRecord;

// The phase-dispersion record (36 bytes).
typedef struct G729PhaseDispersionRecord
{
  int32_t mode;                 // 0 strong, 1 medium, 2 none
  float pitchGains[6];          // newest first
  float previousCodeGain;
  int32_t onset;
} G729PhaseDispersionRecord;

// The post-filter's factors, in the decoder record's order.
enum
{
  G729PostfilterDenominator = 0,   // gamma_d
  G729PostfilterNumerator = 1,     // gamma_n
  G729PostfilterPitchWeight = 2
};

// The long-term post-filter's choice for a subframe: the lagged signal at
// delay - phase / 8 (short interpolation filter) with its correlation with
// the residual and its energy; delay 0 when the subframe is not filtered.
typedef struct G729PitchChoice
{
  int32_t delay;
  int32_t phase;   // 0..7
  double correlation;
  double energy;
  const float * lagged;   // 40 samples
} G729PitchChoice;

// Clears the record and sets its gain memory to 1.0.
void G729PostfilterInit(void * record);
// Of an impulse response h[0 .. n-1]: 0 when <h, h> is tiny (below the
// smallest normal float) or |r1| exceeds r0, else -r1 / r0, with r1 the
// correlation of h with itself one sample on (sums in double).
float G729FirstReflectionCoef(const float * h, int32_t n);
// In place over n samples: mu = 0.2 k for k > 0, else 0.9 k; y[i] = (x[i] +
// mu x[i - 1]) / (1 - |mu|), x[-1] = *memory, which becomes the last input.
void G729TiltCompensate(float * x, int32_t n, float k, float * memory);
// The gain control of one 40-sample subframe: g0 = 0.0125 x sum |speech| /
// sum |output| (0 for a tiny speech sum); a tiny output sum clears the gain
// memory and leaves the output; else G729PostfilterAgc with factor 0.9875.
void G729PostfilterGainControl(const float * speech, float * output, float * gainMemory);

// The search of the long-term post-filter over residual[-152 .. 39]: the
// best integer delay of lag - 1 .. lag + 1 (lag taken as at most 143), then
// the best of its fractions 1/8 .. 7/8 on either side (four-tap filters;
// the chosen one's 41 samples go to work); kept when c^2 >= 0.5 e e0 (e0
// the residual's energy).
void G729PitchPostfilterSearch(const float * residual, int32_t lag, float * work, G729PitchChoice * choice);
// The long-term post-filter of a subframe: with a fractional delay the
// 16-tap filter's lagged signal replaces the short one's when it correlates
// better; out = g0 residual + (1 - g0) lagged, g0 = 1 / (1 + weight) when c
// >= e, else e / (e + weight c). Returns the delay (the voicing), 0 when the
// subframe passes unfiltered (out = residual).
int32_t G729PitchPostfilter(const float * residual, int32_t lag, float weight, float * out);
// One 40-sample subframe: speech[-order .. 39] through A(z/gamma_n) into the
// record's residual, the long-term stage when lag is above 0, the scaling
// by the impulse response of A(z/gamma_n)/A(z/gamma_d) (responseLength
// samples), 1/A(z/gamma_d), the tilt compensation and the gain control
// into out. filter a[0 .. order], order 10 or 30. Returns the voicing.
int32_t G729PostfilterSubframe(void * record, const float * speech, const float * filter, int32_t order,
                               const float * factors, int32_t responseLength, int32_t lag, float * out);
// The post-filter of a frame of a full-kind decoder: the factors for the
// frame (at 11.8 kbit/s they fall while backward frames dominate and rise
// otherwise, else 0.7, 0.55 and 0.5), then both subframes. speech[-order ..
// 79]; filters 2 x 31; lag the first subframe's integer lag; type the
// effective frame type; the voicing decision of the record is updated.
void G729Postfilter(G729DecoderState * state, const float * speech, const float * filters, int32_t order,
                    int32_t lag, int32_t type, int32_t lpcMode, float * out);

// Clears the phase-dispersion record.
void G729PhaseDispersionInit(void * record);
// The dispersion of a 6.4 kbit/s subframe: excitation = gp v + gc code;
// out = gp v + gc x the code's pulses spread by the impulse response the
// mode chosen from gp, the gain history and onsets selects.
void G729PhaseDispersion(void * record, const float * excitation, const float * code, float gp, float gc,
                         float * out);
// The update of the rates without dispersion: mode 2, the gain history
// moved on by one with gp at its front, the onset counter 0 and the
// previous code gain |gc|.
void G729PhaseDispersionUpdate(void * record, float gp, float gc);

#ifdef __cplusplus
}
#endif
