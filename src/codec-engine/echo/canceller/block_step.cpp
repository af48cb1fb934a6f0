/*
 * Runs one block of the mode-0 echo canceller with a pair of partitioned frequency-domain filters.
 * EcMode0CancelBlock slides the far-end window and adds its spectrum to the far-spectra ring. It
 * then subtracts the output set's echo estimate from the near signal to form the output. When
 * EcFlagAdapt is set, it computes the adaptive set's error and updates that set, either with
 * single-block steps or by averaging over the last extraBlocks blocks. It then constrains the set
 * and lets the block filter compare and copy between the two sets. Scratch buffers are carved from
 * s->scratchCursor, which is advanced for the block and wound back before returning.
 */
#include "codec-engine/echo/block_filter/block_filter.h"
#include "codec-engine/echo/canceller/mode0.h"
#include "codec-engine/echo/vectors/f64_vectors.h"
#include "codec-engine/fft/complex_spec.h"
#include "codec-engine/primitives/memory.h"
#include "codec-engine/realfft/real_ccs.h"

namespace {

// The step's seven scratch slots, in bytes, each buffer at its slot's start
// moved up to 32.
constexpr int32_t slotBytes[7] = { 552, 552, 552, 552, 1072, 544, 544 };
// The seven slot sizes add up to exactly this, so the cursor advance covers every slot including
// its alignment shift.
constexpr int32_t stepScratchBytes = 4368;
constexpr float averagedNumerator = 0.75f;

uint8_t * Aligned32(uint8_t * p)
{
  // Rounds up to the next multiple of 32, so an address ending in 0x21 becomes one ending in 0x40;
  // an aligned address is unchanged.
  return reinterpret_cast<uint8_t *>((reinterpret_cast<uintptr_t>(p) + 31) & ~uintptr_t(31));
}

template <class T>
void RotateOlder(T ** ring, int32_t count)
{
  // Shifts each pointer one place older and reuses the oldest buffer as the new slot 0, so [A, B,
  // C] becomes [C, A, B]; count must be at least 1.
  T * oldest = ring[count - 1];
  for (int32_t i = count - 1; i > 0; --i)
    ring[i] = ring[i - 1];
  ring[0] = oldest;
}

// Indexed by the CPU slot that ReadCpuSlot returns, so the step sizes run the core built for that
// level.
int32_t (*const stepSizeCores[CpuSlotCount])(const ComplexF32 * const *, const ComplexF32 *, double *,
                                              float, void *) = {
  EcFilterStepSizesCore_Generic, EcFilterStepSizesCore_Sse2, EcFilterStepSizesCore_Sse3,
  EcFilterStepSizesCore_Ssse3, EcFilterStepSizesCore_Sse41, EcFilterStepSizesCore_Avx };

// Keeps each adaptive partition's impulse response to its first 64 samples.
// The truncated response is real, so its spectrum comes from the real
// transform (half the work of the complex one, the same bins).
void Constrain(EcMode0State * s)
{
  float response[EcWindowSamples + 2];
  for (int32_t j = 0; j < s->partitionCount; ++j) {
    float * coefficients = reinterpret_cast<float *>(s->adaptCoeffs[j]);
    // The coefficients become a time-domain response, which is zeroed from EcBlockSamples up to
    // EcWindowSamples and transformed back into the same coefficient buffer.
    FftRealInverseCcs(coefficients, response, s->realFftSpec, s->fftWork);
    ZeroF32(response + EcBlockSamples, EcWindowSamples - EcBlockSamples);
    FftRealForwardCcs(response, coefficients, s->realFftSpec, s->fftWork);
  }
}

} // namespace

int32_t EcMode0StepSizes(const ComplexF32 * const * h, const ComplexF32 * second, double * mu,
                         float numerator, void * record)
{
  return stepSizeCores[ReadCpuSlot()](h, second, mu, numerator, record);
}

int32_t EcMode0AveragedAdapt(const double * const * stepHistory, const ComplexF32 * const * farSpectra,
                             const ComplexF32 * const * errorSpectra, ComplexF32 * const * adaptCoeffs,
                             int32_t partitions, int32_t bins, int32_t extraBlocks)
{
  // The summed updates are divided by extraBlocks, so each coefficient moves by the average of the
  // per-block increments.
  const float scale = 1.0f / float(extraBlocks);
  for (int32_t j = 0; j < partitions; ++j)
    for (int32_t k = 0; k < bins; ++k) {
      double re = 0.0, im = 0.0;
      for (int32_t m = 0; m < extraBlocks; ++m) {
        // Partition j pairs with the far spectrum m blocks older. With j up to partitions - 1 and
        // m up to extraBlocks - 1, the index stays within the extraBlocks + partitions entries the
        // caller rotates.
        const ComplexF32 x = farSpectra[j + m][k], e = errorSpectra[m][k];
        const double mu = stepHistory[m][k];
        // mu conj(x) e
        re += mu * (double(x.re) * e.re + double(x.im) * e.im);
        im += mu * (double(x.re) * e.im - double(x.im) * e.re);
      }
      adaptCoeffs[j][k].re += float(scale * re);
      adaptCoeffs[j][k].im += float(scale * im);
    }
  return 0;
}

int32_t EcMode0CancelBlock(EcMode0State * s, const float * far, const float * near, float * out)
{
  uint8_t * buffers[7];
  uint8_t * slot = s->scratchCursor;
  for (int32_t i = 0; i < 7; ++i) {
    buffers[i] = Aligned32(slot);
    slot += slotBytes[i];
  }
  s->scratchCursor += stepScratchBytes;
  ComplexF32 * adaptError = reinterpret_cast<ComplexF32 *>(buffers[0]);
  ComplexF32 * outputError = reinterpret_cast<ComplexF32 *>(buffers[1]);
  ComplexF32 * adaptEcho = reinterpret_cast<ComplexF32 *>(buffers[2]);
  ComplexF32 * outputEcho = reinterpret_cast<ComplexF32 *>(buffers[3]);
  double * mu = reinterpret_cast<double *>(buffers[4]);
  float * echo = reinterpret_cast<float *>(buffers[5]);
  float * errorWindow = reinterpret_cast<float *>(buffers[6]);

  const int32_t p = s->partitionCount, x = s->extraBlocks;
  // The far ring holds extraBlocks + partitionCount spectra for the averaged update. The error and
  // step rings are rotated only on the averaging path, which needs two or more extra blocks.
  RotateOlder(s->farSpectra, x + p);
  if (x >= 2) {
    RotateOlder(s->errorSpectra, x);
    RotateOlder(s->stepHistory, x);
  }
  // Overlap-save: the previous block moves to the window's first half and the new far block fills
  // the second half before the forward transform into slot 0.
  MoveF32(s->farWindow + EcBlockSamples, s->farWindow, EcBlockSamples);
  CopyF32(far, s->farWindow + EcBlockSamples, EcBlockSamples);
  FftRealForwardCcs(s->farWindow, reinterpret_cast<float *>(s->farSpectra[0]), s->realFftSpec,
                    s->fftWork);

  // The output set's estimate; only its second half is free of wrap-around.
  EcFilterOutput(s->farSpectra, s->outputCoeffs, outputEcho, p, EcSpectrumBins);
  FftRealInverseCcs(reinterpret_cast<float *>(outputEcho), echo, s->realFftSpec, s->fftWork);
  // The first half stays zero, so both error spectra describe a zero-padded block.
  ZeroF32(errorWindow, EcBlockSamples);
  const float activity = s->shared->residualActivity;
  // Inside this activity range the raw estimate is subtracted. Outside it, the half-and-half
  // running average of the estimates is used.
  const bool direct = activity > -100.0f && activity < 100.0f;
  for (int32_t i = 0; i < EcBlockSamples; ++i) {
    const float estimate = echo[EcBlockSamples + i];
    s->smoothedEcho = 0.5f * s->smoothedEcho + 0.5f * estimate;
    const float e = near[i] - (direct ? estimate : s->smoothedEcho);
    out[i] = e;
    errorWindow[EcBlockSamples + i] = e;
  }

  if (s->flags & EcFlagAdapt) {
    FftRealForwardCcs(errorWindow, reinterpret_cast<float *>(outputError), s->realFftSpec, s->fftWork);
    EcFilterOutput(s->farSpectra, s->adaptCoeffs, adaptEcho, p, EcSpectrumBins);
    FftRealInverseCcs(reinterpret_cast<float *>(adaptEcho), echo, s->realFftSpec, s->fftWork);
    for (int32_t i = 0; i < EcBlockSamples; ++i)
      errorWindow[EcBlockSamples + i] = near[i] - echo[EcBlockSamples + i];
    FftRealForwardCcs(errorWindow, reinterpret_cast<float *>(adaptError), s->realFftSpec, s->fftWork);

    // With fewer than two extra blocks, the steps and the update come straight from the block
    // filter, whose step constant is 0.5.
    if (x < 2) {
      EcFilterStepSizes(far, near, s->farSpectra, nullptr, mu, s->filterState);
      EcFilterAdapt(mu, s->farSpectra, adaptError, s->adaptCoeffs, p, EcSpectrumBins);
    } else {
      // EcSpectrumBins complex floats take as many 8-byte values, so the error spectrum is copied
      // as doubles into the newest ring slot.
      CopyF64(reinterpret_cast<const double *>(adaptError), reinterpret_cast<double *>(s->errorSpectra[0]),
              EcSpectrumBins);
      // The averaged path uses numerator 0.75 and keeps this block's steps in stepHistory[0] for
      // later averaging.
      EcMode0StepSizes(s->farSpectra, nullptr, mu, averagedNumerator, s->filterState);
      CopyF64(mu, s->stepHistory[0], EcSpectrumBins);
      EcMode0AveragedAdapt(s->stepHistory, s->farSpectra, s->errorSpectra, s->adaptCoeffs, p,
                           EcSpectrumBins, x);
    }
    Constrain(s);
    // The comparison writes the indicator, and nothing here reads it afterwards.
    float indicator = 0.0f;
    EcFilterPairCompare(adaptError, outputError, s->adaptCoeffs, s->outputCoeffs, &indicator,
                        s->filterState);
  }
  // Winds the cursor back so the next block reuses the same scratch.
  s->scratchCursor -= stepScratchBytes;
  return 0;
}
