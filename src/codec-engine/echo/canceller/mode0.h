// Mode 0 of the echo canceller, the mode the media path runs: 80-sample
// frames regrouped into 64-sample blocks through three FIFOs, each block
// through the partitioned frequency-domain filter and four 16-sample steps
// of the residual stage, 48 samples of delay. Its state lives in bank 0
// behind the handle; a head of 2192 bytes (32-bit pointers) is followed by
// the transform specifications, the spectra and the block-filter record.
#pragma once

#include "codec-engine/echo/canceller/shared_state.h"
#include "codec-engine/echo/types.h"
#include "codec-engine/fft/complex_spec.h"
#include "codec-engine/realfft/real_spec.h"

#include <stddef.h>
#include <stdint.h>

enum
{
  EcFrameSamples = 80,
  EcBlockSamples = 64,
  EcWindowSamples = 128,
  EcSpectrumBins = 65,
  EcFifoCapacity = 128,
  EcFifoPrefill = 48,
  EcMode0HeadBytes = 2192,
  EcMode0AttenuatorParam = 23
};

// Flag bits of the mode state.
enum
{
  EcFlagAdapt = 1,
  EcFlagResidual = 2,
  EcFlagToneCheck = 4,
  EcFlagAdaptMark = 8,
  EcFlagSubMode = 16
};

struct EcMode0State
{
  uint8_t * scratchBase;
  uint8_t * scratchCursor;
  uint8_t * scratchEnd;
  int32_t reserved0;
  void * filterState;
  FftRealSpec * realFftSpec;
  FftCplxSpec * cplxFftSpec;
  uint8_t * fftWork;
  ComplexF32 ** farSpectra;     // X + P, newest first
  ComplexF32 ** adaptCoeffs;    // P partitions
  ComplexF32 ** outputCoeffs;   // P partitions
  ComplexF32 ** errorSpectra;   // X, when X >= 2
  double ** stepHistory;        // X vectors of 65 steps, when X >= 2
  EcSharedState * shared;
  int32_t reserved1;
  float farWindow[EcWindowSamples];   // the previous and the current far block
  float smoothedEcho;
  float reserved2;
  int32_t reserved3;            // 128
  int32_t blockLength;
  int32_t windowLength;
  int32_t partitionCount;
  int32_t binCount;
  int32_t flags;
  int32_t outCapacity;
  int32_t farCapacity;
  int32_t nearCapacity;
  int32_t outFill;
  int32_t farFill;
  int32_t nearFill;
  float farFifo[EcFifoCapacity];
  float nearFifo[EcFifoCapacity];
  float outFifo[EcFifoCapacity];
  int32_t reserved4;
  int32_t scratchSize;
  int32_t residualEnable;
  int32_t extraBlocks;
  int16_t comfortNoise;
  int16_t reserved5[5];
};

constexpr int32_t EcMode0HeadSize()
{
  return sizeof(EcMode0State) <= size_t(EcMode0HeadBytes)
           ? int32_t(EcMode0HeadBytes)
           : int32_t((sizeof(EcMode0State) + 15) / 16 * 16);
}

// P: the 64-sample partitions covering the tail at the rate, 0 for a rate
// other than 8000 and 16000.
int32_t EcPartitionCount(int32_t rate, int32_t tailMs);

// The routines the table installs for mode 0; 1 means failure.
int32_t EcGetFrameLength(int32_t rate, int32_t ignored, int32_t * out);
int32_t EcMode0GetSize(int32_t rate, int32_t tailMs, int32_t * stateBytes, int32_t * sharedBytes,
                       int32_t * scratchBytes, int32_t extraBlocks);
int32_t EcMode0Init(void * state, void * bank1, int32_t rate, int32_t tailMs, int32_t extraBlocks);
int32_t EcMode0AttachScratch(void * state, void * scratch);
int32_t EcMode0Control(void * state, int32_t code);
int32_t EcMode0GetStatus(void * state, int32_t * residual, int32_t * tone, int32_t * adapt,
                         int32_t * adaptMark, int32_t * subMode);
// The delay the FIFO pre-fill adds: 48 samples. EcMode0Query is its name
// as mode 2's query, the same routine.
int32_t EcMode0GetDelay(int32_t * out);
int32_t EcMode0Query(int32_t * out);
int32_t EcMode0ProcessFrame(void * state, const float * far, const float * near, float * out);
int32_t EcMode0SetResidualStageEnable(void * state, int32_t value);
int32_t EcMode0SetComfortNoise(void * state, int32_t value);
int32_t EcMode0SelectPreset(void * state, int32_t preset, int32_t kind);

// Appends n samples (n <= capacity) to a FIFO of capacity samples, oldest
// first, dropping the oldest when it overflows.
void EcFifoAppend(float * fifo, int32_t * fill, int32_t capacity, const float * source, int32_t n);

// The block step: out = near minus the echo estimate of the output set; while
// adapting, the adaptive set learns and the pair is compared bin by bin.
int32_t EcMode0CancelBlock(EcMode0State * state, const float * far, const float * near, float * out);

// The step-size rule with a numerator of the caller's, without checks.
int32_t EcMode0StepSizes(const ComplexF32 * const * h, const ComplexF32 * second, double * mu,
                         float numerator, void * record);

// The update averaged over the X latest gradients.
int32_t EcMode0AveragedAdapt(const double * const * stepHistory, const ComplexF32 * const * farSpectra,
                             const ComplexF32 * const * errorSpectra, ComplexF32 * const * adaptCoeffs,
                             int32_t partitions, int32_t bins, int32_t extraBlocks);
