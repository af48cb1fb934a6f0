// Records and steps of the full decoder kinds' post-filter and phase
// dispersion that stand on their own. The engine decodes kind 1 only: the
// long-term post-filter, which needs the 1/8-resolution interpolation
// filters, and the phase dispersion proper, which needs the dispersion
// impulse responses, are not part of it.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The post-filter record of the full kinds (1140 bytes).
typedef struct G729PostfilterRecord
{
  float numerator[32];          // A(z/gamma_n), coefficients past the order zero
  float synthesisMemory[30];
  float zeroMemory[30];
  float residualHistory[152];
  float residual[40];           // the current subframe's residual
  float gainMemory;
} G729PostfilterRecord;

// The phase-dispersion record (36 bytes).
typedef struct G729PhaseDispersionRecord
{
  int32_t mode;                 // 0, 1, 2
  float pitchGains[6];          // newest first
  float previousCodeGain;
  int32_t onset;
} G729PhaseDispersionRecord;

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
// Clears the phase-dispersion record.
void G729PhaseDispersionInit(void * record);
// The update of the rates without dispersion: mode 2, the gain history
// moved on by one with gp at its front, the onset counter 0 and the
// previous code gain |gc|.
void G729PhaseDispersionUpdate(void * record, float gp, float gc);

#ifdef __cplusplus
}
#endif
