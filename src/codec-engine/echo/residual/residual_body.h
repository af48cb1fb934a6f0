// The residual-echo step and the input buffering, written once for the
// generic copy (x87, double sums) and the SSE2 level. The primitives they
// call are the entries, which run the copies of the slot in use; the
// transforms read the specification that slot's EcCoreInit built.
#include "codec-engine/echo/block_filter/block_filter.h"
#include "codec-engine/echo/core_state/core_state.h"
#include "codec-engine/echo/residual_vectors/residual_vectors.h"
#include "codec-engine/echo/vectors/f64_vectors.h"
#include "codec-engine/primitives/arithmetic.h"
#include "codec-engine/primitives/memory.h"
#include "codec-engine/primitives/reductions.h"
#include "codec-engine/realfft/real_ccs.h"

#include <math.h>

// Each call handles one 16-sample sub-block, transforms the newest 128-sample frame and
// overlap-adds 64 samples, so every output sample collects four windowed frames.
enum
{
  SubBlock = 16,
  Frame = 128,
  Overlap = 64,
  Bins = EcCoreBins,
  // The longest analysis window of an accepted rate (32000 Hz).
  LongestWindow = 512
};

// floor(4096 (1 - cos(2 pi n / 63))) for n = 0 .. 31; the window is
// symmetric and its entries are these over 16384.
static const int16_t windowHalf[32] = {
  0,    20,   81,   181,  321,  498,  711,  958,  1236, 1542, 1873, 2227, 2599, 2986, 3384, 3789,
  4198, 4605, 5007, 5400, 5780, 6144, 6487, 6806, 7098, 7361, 7591, 7786, 7944, 8065, 8146, 8186,
};

// Window B, or window A (B times 4/3) when wide.
static void SynthesisWindow(float * window, int wide)
{
  // Indices 32 to 63 mirror to 63 - n, so entries 31 and 32 both read windowHalf[31]; for example
  // n = 40 reads windowHalf[23] = 6806, giving 0.4154, or about 0.5539 when wide.
  for (int32_t n = 0; n < Overlap; ++n) {
    const float b = (float)windowHalf[n < 32 ? n : 63 - n] / 16384.0f;
    window[n] = wide ? b * 1.33333337f : b;
  }
}

// Appends 16 samples to a history of capacity length holding *fill.
static void AppendHistory(float * history, int32_t length, int32_t * fill, const float * block)
{
  // Three cases: room left appends; a partly filled history is shifted so the block ends exactly
  // at capacity; a full one slides by 16. For example, length 100 and fill 96 move samples 12..95
  // to 0..83 and put the block at 84..99, dropping the oldest 12.
  if (*fill + SubBlock <= length) {
    CopyF32(block, history + *fill, SubBlock);
    *fill += SubBlock;
  } else if (*fill < length) {
    MoveF32(history + *fill + SubBlock - length, history, length - SubBlock);
    CopyF32(block, history + length - SubBlock, SubBlock);
    *fill = length;
  } else {
    // With a capacity of exactly 16 nothing is kept and the block replaces the whole history.
    if (length > SubBlock)
      MoveF32(history + SubBlock, history, length - SubBlock);
    CopyF32(block, history + length - SubBlock, SubBlock);
  }
}

// Spectrum holds interleaved real and imaginary parts; each bin's squares are summed in double.
static void PowerOfSpectrum(EcCoreState * core)
{
  for (int32_t k = 0; k < Bins; ++k) {
    const float re = core->Spectrum[2 * k], im = core->Spectrum[2 * k + 1];
    core->PowerSpectrum[k] = (double)im * im + (double)re * re;
  }
}

// Sums of w consecutive bins: starting at the bin where they fit below 65,
// ending at it above.
static void BandSums(const double * p, double * s, int32_t width)
{
  // s[j] is the sum of the w bins starting at j while they fit, otherwise the sum ending at j. For
  // example, the last entry copies s[Bins - w], the window over the last w bins. The tail reads
  // only head entries, which the tail loop never writes.
  const int32_t w = width >= Bins ? 64 : width;
  double sum = 0.0;
  for (int32_t i = 0; i < w; ++i)
    sum += p[i];
  s[0] = w > 0 ? sum : 0.0;
  for (int32_t j = 1; j <= Bins - w; ++j)
    s[j] = (s[j - 1] + p[w + j - 1]) - p[j - 1];
  for (int32_t j = Bins - 1; j >= Bins + 1 - w; --j)
    s[j] = s[j - w + 1];
}

// The reference: the power, its reciprocal and the reciprocal band sums.
static void LatchReference(EcCoreState * core)
{
  // InversePower is 1 / max(power, 1) with the floored reciprocal, and InverseBandPower is the
  // same for the band sums of the latched power, so later ratios never divide by a value below 1.
  CopyF64(core->PowerSpectrum, core->LatchedPower, Bins);
  EC_LEVEL_COPY(EcReciprocalF64)(core->PowerSpectrum, core->InversePower, Bins, 1.0);
  BandSums(core->LatchedPower, core->InverseBandPower, core->BandSumWidth);
  EC_LEVEL_COPY(EcReciprocalInPlaceF64)(core->InverseBandPower, Bins, 1.0);
}

static void SettlePreset(EcCoreState * core, double power)
{
  // Runs once per record: for example an energy of 10 gives sqrt(11) = 3.32 and preset 0, which
  // turns off spectral gain in ControllerStep; an energy of 15 gives exactly 4 and preset 2.
  if (core->PresetSettled == 0) {
    EcCoreSetPreset(sqrt(power + 1.0) < 4.0 ? 0 : 2, core);
    core->PresetSettled = 1;
  }
}

// ---- The residual-echo step --------------------------------------------

static void Analysis(const float * samples, int32_t request, EcCoreState * core)
{
  AppendHistory(core->PrimaryHistory, core->PrimaryHistoryLength, &core->PrimaryHistoryFill, samples);
  const int32_t fill = core->PrimaryHistoryFill;
  // The transform needs a full 128-sample frame; until then no spectrum is updated.
  if (fill < Frame)
    return;
  FftRealForwardCcs(core->PrimaryHistory + fill - Frame, core->Spectrum, core->FftSpec, core->FftWork);
  PowerOfSpectrum(core);
  // Only request 1 latches; other values just refresh Spectrum and PowerSpectrum for SpectralGain.
  if (request != 1)
    return;
  LatchReference(core);
  core->SpectrumReady = 1;
  // A new reference ends any second hold in HoldAndFade.
  core->SecondHoldCount = 0;
  // The energy uses the last EnergyLength samples once that many are held, otherwise the last 128;
  // for example, EnergyLength 256 with fill 200 gives m = 128.
  const int32_t m = fill < core->EnergyLength ? Frame : core->EnergyLength;
  double energy = 0.0;
  DotProductF32ToF64(core->PrimaryHistory + fill - m, core->PrimaryHistory + fill - m, m, &energy);
  energy /= m;
  // The floor of 1 keeps InputEnergy usable as a divisor and as a threshold base.
  core->InputEnergy = energy < 1.0 ? 1.0 : energy;
  SettlePreset(core, core->InputEnergy);
}

// Slides the overlap buffer on by a sub-block and adds the windowed frame.
static void OverlapAdd(EcCoreState * core, const float * frame, int wide)
{
  float window[Overlap];
  SynthesisWindow(window, wide);
  // After the slide and zeroing, the first 16 samples of the buffer have received their last frame
  // and are final; ControllerStep copies them out.
  MoveF32(core->OverlapBuffer + SubBlock, core->OverlapBuffer, Overlap - SubBlock);
  ZeroF32(core->OverlapBuffer + Overlap - SubBlock, SubBlock);
  EC_LEVEL_COPY(EcAddProductF32)(frame, window, core->OverlapBuffer, Overlap);
}

static void FinalShaping(EcCoreState * core, int banded)
{
  float * out = core->OverlapBuffer;
  // Clamps to the 16-bit range; the per-bin path then zeroes values that would round to 0 as
  // 16-bit samples.
  EC_LEVEL_COPY(EcThresholdLtGtF32)(out, Overlap, -32768.0f, -32768.0f, 32767.0f, 32767.0f);
  if (banded)
    EC_LEVEL_COPY(EcThresholdLtAbsF32)(out, Overlap, 0.05f);
  else
    for (int32_t i = 0; i < Overlap; ++i)
      if (out[i] > -0.5f && out[i] < 0.5f)
        out[i] = 0.0f;
}

// Scales the spectrum by the gains, keeps the smallest, and resynthesises.
static void ApplyGains(EcCoreState * core, const float * gains, int wide)
{
  // Each bin's real and imaginary parts are scaled by its real gain.
  EC_LEVEL_COPY(EcMulComplexByRealF32)(gains, core->Spectrum, Bins);
  // GainHistory keeps four minima, oldest at [0]; the newest is the smallest gain over bins 3 to
  // 63, so ControllerStep reads the minimum from three calls earlier.
  MoveF32(core->GainHistory + 1, core->GainHistory, 3);
  MinF32(gains + 3, 61, &core->GainHistory[3]);
  // Only the second half of the inverse frame is windowed into the overlap buffer.
  FftRealInverseCcs(core->Spectrum, core->AnalysisFrame, core->FftSpec, core->FftWork);
  OverlapAdd(core, core->AnalysisFrame + Overlap, wide);
}

static void SpectralGain(const float * samples, EcCoreState * core, int banded)
{
  // Presets 3 and 4 use the plain window; all others use the 4/3-scaled one.
  const int wide = !(core->PresetNumber == 3 || core->PresetNumber == 4);
  // A gain scale that is zero, negative or NaN skips the stage and leaves the overlap buffer as it
  // was.
  if (!(core->GainScale > 0.0f))
    return;
  // Before a spectrum exists, the raw samples slide through a 64-sample frame and are
  // overlap-added without any gain.
  if (core->PrimaryHistoryFill < Frame) {
    MoveF32(core->AnalysisFrame + SubBlock, core->AnalysisFrame, Overlap - SubBlock);
    CopyF32(samples, core->AnalysisFrame + Overlap - SubBlock, SubBlock);
    OverlapAdd(core, core->AnalysisFrame, wide);
    FinalShaping(core, banded);
    return;
  }
  double ratio[Bins];
  float gains[Bins];
  // Ratio of current to latched power per bin, held between 1 and 32767.
  EC_LEVEL_COPY(EcMulF64)(core->PowerSpectrum, core->InversePower, ratio, Bins);
  EC_LEVEL_COPY(EcThresholdLtGtF64)(ratio, Bins, 1.0, 1.0, 32767.0, 32767.0);
  if (!banded) {
    double scaled[Bins];
    for (int32_t k = 0; k < Bins; ++k)
      core->SmoothedRatio[k] = (core->SmoothedRatio[k] + ratio[k]) * 0.5;
    EC_LEVEL_COPY(EcMulConstF64)(core->SmoothedRatio, (double)core->GainScale, scaled, Bins);
    EC_LEVEL_COPY(ConvertF64ToF32)(scaled, gains, Bins);
    // The three lowest bins have their own floor.
    EC_LEVEL_COPY(EcThresholdLtF32)(gains, 3, core->LowBinGainFloor, core->LowBinGainFloor);
    EC_LEVEL_COPY(EcThresholdLtF32)(gains + 3, Bins - 3, core->GainFloor, core->GainFloor);
  } else {
    // Banded smoothing weights the new ratio by 0.88; the constants are floats widened to double.
    EC_LEVEL_COPY(MulConstInPlaceF64)(0.12f, core->SmoothedRatio, Bins);
    EC_LEVEL_COPY(MulConstInPlaceF64)(0.88f, ratio, Bins);
    EC_LEVEL_COPY(AddInPlaceF64)(ratio, core->SmoothedRatio, Bins);
    double capped[Bins], sum = 0.0;
    EC_LEVEL_COPY(EcThresholdGtF64)(core->SmoothedRatio, capped, Bins, 2048.0, 2048.0);
    SumF64(capped, Bins, &sum);
    // The weights are 0.98f as a double and one minus it, so they sum to exactly 1; the mean uses
    // ratios capped at 2048.
    core->SpectralMean = (double)0.98f * sum / 65.0 + 0.019999980926513672 * core->SpectralMean;
    double bands[Bins];
    // Band ratios are the current band sums over the latched ones, clamped, then smoothed 0.88 new
    // to 0.12 old in float.
    BandSums(core->PowerSpectrum, bands, core->BandSumWidth);
    EC_LEVEL_COPY(EcMulF64)(bands, core->InverseBandPower, bands, Bins);
    EC_LEVEL_COPY(EcThresholdLtGtF64)(bands, Bins, 1.0, 1.0, 32767.0, 32767.0);
    EC_LEVEL_COPY(MulConstInPlaceF64)(0.88f, bands, Bins);
    float bandRatio[Bins];
    EC_LEVEL_COPY(ConvertF64ToF32)(bands, bandRatio, Bins);
    MulConstInPlaceF32(0.12f, core->SmoothedBandRatio, Bins);
    AddInPlaceF32(bandRatio, core->SmoothedBandRatio, Bins);
    // Gain is (band ratio + spectral mean) times half the scale; for example 3 + 1 with scale 0.5
    // gives 1.
    EC_LEVEL_COPY(EcAddConstF32)(core->SmoothedBandRatio, (float)core->SpectralMean, gains, Bins);
    MulConstInPlaceF32(0.5f * core->GainScale, gains, Bins);
  }
  // Gains are capped at 1, so the stage only attenuates.
  EC_LEVEL_COPY(EcThresholdGtF32)(gains, Bins, 1.0f, 1.0f);
  ApplyGains(core, gains, wide);
  FinalShaping(core, banded);
}

static void SelectOutput(float * samples, EcCoreState * core)
{
  const float * history = core->BlockHistory;
  // Smoothing is skipped only when a spectrum has been latched and InputEnergy is below 2. Kind 0
  // always uses the widest window, index 8; kind 1 never smooths; other kinds use the rounded
  // smoothed index unless it is 0.
  if (!(core->InputEnergy < 2.0 && core->SpectrumReady != 0)) {
    int32_t i = 8;
    if (core->Kind != 0)
      i = (int32_t)(core->WindowIndexSmoothed + 0.5);
    if (core->Kind == 0 || (i != 0 && core->Kind != 1)) {
      for (int32_t n = 0; n < SubBlock; ++n)
        DotProductF32(core->SmoothWindows[i], history + 8 - i + n, 2 * i + 1, &samples[n]);
      return;
    }
  }
  // The unsmoothed output is the same 8-sample-delayed span that the smoothing centres on.
  CopyF32(history + 8, samples, SubBlock);
}

// The fade's product in 16 bits; a product out of range saturates, where
// wrapping it would flip its sign and click.
static float Faded(float sample, float gain)
{
  // The conversion truncates toward zero: for example 30000 times 1.2 saturates to 32767, and -3.7
  // becomes -3.
  const double product = (double)sample * gain;
  const double limited = product > 32767.0 ? 32767.0 : product < -32768.0 ? -32768.0 : product;
  return (float)(int16_t)(int32_t)limited;
}

static void HoldAndFade(float * samples, EcCoreState * core)
{
  // The second hold takes priority; both counters fall by 16 per call.
  if (core->SecondHoldCount > 0) {
    MulConstInPlaceF32(core->SecondHoldGain, samples, SubBlock);
    core->SecondHoldCount -= SubBlock;
    return;
  }
  if (core->HoldCount <= 0)
    return;
  core->HoldCount -= SubBlock;
  if ((double)core->NearLevel * 1.07 > core->DelayedInputPower)
    MulConstInPlaceF32(core->HoldGain, samples, SubBlock);
  else if (core->SpectrumReady != 0 && core->InputEnergy * 1.07 > core->DelayedInputPower) {
    const float length = core->FadeLength, a = core->FadeGain;
    // The count is already decremented, and the gain rises from a toward 2a as it falls; for
    // example a = 0.5, length 160 and count 80 give 0.75.
    const float gain = a + a * (length - (float)core->HoldCount) / length;
    for (int32_t n = 0; n < SubBlock; ++n)
      samples[n] = Faded(samples[n], gain);
  }
}

static double MeanSquareOf(const float * x)
{
  double sum = 0.0;
  for (int32_t j = 0; j < 8; ++j)
    sum += (double)x[j] * x[j];
  return 0.125 * sum;
}

// Only preset 3 with at least 48 history samples runs. The input halves read 48 samples back, and
// both powers are smoothed before each 8-sample half is tested, so half 1 sees half 0's update.
static void AttenuateHalves(float * samples, EcCoreState * core)
{
  const int32_t fill = core->PrimaryHistoryFill;
  if (core->PresetNumber != 3 || fill < 48)
    return;
  for (int32_t h = 0; h < 2; ++h) {
    const double in = MeanSquareOf(core->PrimaryHistory + fill - 48 + 8 * h);
    const double out = MeanSquareOf(samples + 8 * h);
    core->DelayedInputPower = (float)(core->PowerSmoothing * core->DelayedInputPower +
                                      core->PowerSmoothingRest * in);
    core->OutputPower = (float)(core->PowerSmoothing * core->OutputPower + core->PowerSmoothingRest * out);
    // Attenuates only when no hold is running and the delayed input power exceeds 2.3 times the
    // output power.
    if (core->SecondHoldCount <= 0 && core->HoldCount <= 0 &&
        2.29999995f * core->OutputPower < core->DelayedInputPower)
      MulConstInPlaceF32(core->BlockAttenuation, samples + 8 * h, 8);
  }
}

static int32_t ControllerStep(float * samples, int32_t request, EcCoreState * core)
{
  if (!samples || !core)
    return EcNullPointer;
  // Request -1 skips the analysis, so SpectralGain works on the spectrum from an earlier call.
  if (request != -1)
    Analysis(samples, request, core);
  // With preset 0 the samples go straight to the hold and attenuation stages unchanged.
  if (core->PresetNumber != 0) {
    SpectralGain(samples, core, core->PresetNumber == 4);
    // BlockHistory holds the previous and newest finished sub-blocks, which SelectOutput needs for
    // taps on both sides.
    CopyF32(core->BlockHistory + SubBlock, core->BlockHistory, SubBlock);
    CopyF32(core->OverlapBuffer, core->BlockHistory + SubBlock, SubBlock);
    // A small minimum gain gives a wide window: 0.05 gives 7.6, which becomes 8; 0.9 gives 0.8,
    // which becomes 1. The 0.999 weight makes the index adapt over about a thousand calls.
    double g = 8.0 * (1.0 - core->GainHistory[0]);
    g = g > 7.5 ? 8.0 : g < 1.0 ? 1.0 : g;
    core->WindowIndexSmoothed = 0.999 * core->WindowIndexSmoothed + 0.001 * g;
    SelectOutput(samples, core);
  }
  HoldAndFade(samples, core);
  AttenuateHalves(samples, core);
  return EngineOk;
}

// ---- Input buffering and noise tracking ----------------------------------

// The including file defines EC_RESIDUAL_SUM(x, n), the window sum of its
// level, and EC_LEVEL_COPY(name), the name of its level's copy of a routine
// that has no entry.
static float SumOf(const float * x, int32_t n)
{
  return EC_RESIDUAL_SUM(x, n);
}

// Counts strict sign changes only; a zero sample breaks a crossing, so {1, 0, -1} gives 0.
static int32_t ZeroCrossings(const float * x, int32_t n)
{
  int32_t count = 0;
  for (int32_t i = 0; i + 1 < n; ++i)
    if ((double)x[i] * x[i + 1] < 0.0)
      ++count;
  return count;
}

// Offsets treated as small get a looser stability ratio and a higher crossing limit; 8000 Hz
// doubles or triples the limit.
static void SetThresholds(EcCoreState * core, int small)
{
  const int narrow = core->SampleRate == 8000;
  core->StabilityRatio = small ? 1.065f : 1.025f;
  core->ZeroCrossLimit = small ? (narrow ? 42 : 21) : (narrow ? 21 : 7);
}

static int SmallOffset(float v)
{
  return v > -50.0f && v < 50.0f;
}

static int32_t NoiseWindowTest(EcCoreState * core, const float * x, int32_t zeroCrossLimit, int32_t n,
                               int32_t activity)
{
  FftRealForwardCcs(x, core->Spectrum, core->FftSpec, core->FftWork);
  PowerOfSpectrum(core);
  const double * p = core->PowerSpectrum;
  double e[3];
  int32_t r[3];
  int32_t first = 0;
  // Bands are consecutive from bin 0. r compares the largest sliding sum of w bins with the sum of
  // all of them. A flat band gives 16y / (17y + 1), which truncates to 0 (size 20, peak 4); one
  // strong bin gives about 16P / 4P = 4.
  for (int32_t b = 0; b < 3; ++b) {
    const int32_t size = core->BandSizes[b], peak = core->PeakWindowWidth;
    const int32_t w = size > peak ? peak : size - 1;
    double y = 0.0;
    for (int32_t i = 0; i < w; ++i)
      y += p[first + i];
    double largest = y, all = y, total = 0.0;
    for (int32_t i = 0; i < size - w; ++i) {
      y = (y + p[first + w + i]) - p[first + i];
      largest = y > largest ? y : largest;
      all += y;
    }
    for (int32_t i = 0; i < size; ++i)
      total += p[first + i];
    e[b] = (total + 1.0) * core->BandSizeInverse[b];
    r[b] = (int32_t)(largest * (double)(size - peak) / (all + 1.0));
    first += size;
  }
  // The window passes as noise when the outer bands outweigh the middle one and no band has a
  // strong peak.
  int32_t flat = (e[0] + e[2]) * 0.9375 > e[1] && r[0] <= 5 && r[1] <= 2 && r[2] <= 2;
  int32_t turns = 0, sign = 1;
  // Counts direction changes over bins 0 to 64 with a 1% margin; many turns together with many
  // zero crossings rejects the window.
  for (int32_t j = 0; j < 64; ++j) {
    const int32_t next = 0.99 * p[j + 1] >= p[j] ? 1 : -1;
    turns += next != sign;
    sign = next;
  }
  const int32_t crossings = ZeroCrossings(x, n);
  if (turns > 24 && crossings > zeroCrossLimit)
    flat = 0;
  if (flat) {
    const int32_t m = n < 256 ? n : 256;
    const float mean = SumOf(x, m) / (float)m;
    // Only flat windows move the offset estimate, using up to their first 256 samples.
    core->OffsetEstimate = 0.955f * core->OffsetEstimate + 0.045f * mean;
    if (core->SpectrumReady != 0)
      SetThresholds(core, SmallOffset(core->OffsetEstimate) || activity == 1);
  }
  const float v = core->OffsetEstimate;
  if (SmallOffset(v)) {
    if (turns < 2)
      return 0;
    if (crossings >= core->LowZeroCrossLimit)
      return flat;
  }
  // The centred copy holds at most LongestWindow samples, so n must not exceed 512.
  float centred[LongestWindow];
  for (int32_t i = 0; i < n; ++i)
    centred[i] = x[i] - v;
  const int32_t centredCrossings = ZeroCrossings(centred, n);
  if (SmallOffset(v))
    return turns <= 24 || centredCrossings <= core->LowZeroCrossLimit;
  return turns >= 2 && (turns <= 24 || centredCrossings <= zeroCrossLimit);
}

static double WindowPower(const float * x, int32_t n)
{
  double sum = 0.0;
  DotProductF32ToF64(x, x, n, &sum);
  sum /= n;
  return sum < 1.0 ? 1.0 : sum;
}

static int32_t BlockEnergy(int32_t old, const float * x)
{
  int64_t sum = 0;
  for (int32_t j = 0; j < 8; ++j) {
    const int16_t v = (int16_t)(int32_t)x[j];
    sum += (int64_t)v * v;
  }
  // Fixed-point smoothing with weights 312 and 16072 that sum to 16384; for example an old value
  // of 1000 and a mean square of 1000 stay at 1000.
  return (int32_t)((312 * (sum >> 3) + 16072 * (int64_t)old) >> 14);
}

static void NoiseTrackStep(EcCoreState * core, int32_t * decision, double * level)
{
  *decision = 0;
  const int32_t n1 = core->EnergyLength, n2 = core->HistoryLength;
  const int32_t f1 = core->PrimaryHistoryFill, f2 = core->SecondaryHistoryFill;
  const float * primary = core->PrimaryHistory;
  double shortPower, longPower;
  // Until the long window fills, both powers come from the whole history.
  if (f1 < n2)
    shortPower = longPower = WindowPower(primary, f1);
  else {
    shortPower = WindowPower(primary + f1 - n1, n1);
    longPower = WindowPower(primary + f1 - n2, n2);
  }
  core->NearLevel = (float)(0.8 * shortPower + 0.2 * core->NearLevel);
  for (int32_t h = 0; h < 2; ++h) {
    core->SecondaryBlockEnergy = BlockEnergy(core->SecondaryBlockEnergy,
                                             core->SecondaryHistory + f2 - SubBlock + 8 * h);
    core->PrimaryBlockEnergy = BlockEnergy(core->PrimaryBlockEnergy, primary + f1 - SubBlock + 8 * h);
  }
  const int64_t secondary = core->SecondaryBlockEnergy, primaryEnergy = core->PrimaryBlockEnergy;
  // Activity requires the secondary block energy to dominate the primary by DominanceTenths / 10,
  // and the primary to exceed InputEnergy by AboveFloorTenths / 10.
  const int32_t activity = 10 * secondary > (int64_t)core->DominanceTenths * primaryEnergy &&
                           10 * primaryEnergy > (int64_t)core->AboveFloorTenths * (int64_t)core->InputEnergy;
  *level = core->InputEnergy;
  if (f1 < n1)
    return;
  if (!NoiseWindowTest(core, primary + f1 - n1, core->ZeroCrossLimit, n1, activity)) {
    core->ConfirmCount = 0;
    core->ConfirmTarget = 3;
    return;
  }
  // The first passing window fixes the run's reference power; every later one must lie within
  // StabilityRatio of it in both directions, and a NaN fails.
  if (core->ConfirmCount == 0)
    core->RunReferencePower = shortPower;
  const double ratio = core->StabilityRatio, reference = core->RunReferencePower;
  if (!(shortPower <= reference * ratio) || !(reference <= shortPower * ratio)) {
    core->ConfirmCount = 0;
    core->ConfirmTarget = 3;
    return;
  }
  if (++core->ConfirmCount != core->ConfirmTarget)
    return;
  // A large rise in power stretches the run instead of latching; for example, a long power 10
  // times InputEnergy with an extension maximum of 4 gives a target of 15, and the count continues
  // from 3.
  if (core->SpectrumReady != 0 && core->ConfirmTarget == 3 && core->RiseFactor * core->InputEnergy < longPower) {
    const int32_t k = (int32_t)(longPower * core->InputEnergyInverse);
    core->ConfirmTarget = 3 + 3 * (core->ConfirmExtensionMax < k ? core->ConfirmExtensionMax : k);
    return;
  }
  *decision = 1;
  const float mean = SumOf(primary + f1 - n1, n1) / (float)n1;
  core->ReportedOffset = 0.955f * core->ReportedOffset + 0.045f * mean;
  core->SpectrumReady = 1;
  core->SecondHoldCount = 0;
  core->ConfirmTarget = 3;
  core->InputEnergy = longPower;
  core->InputEnergyInverse = 1.0 / longPower;
  core->ConfirmCount = 0;
  SetThresholds(core, SmallOffset(core->OffsetEstimate));
  // The latched spectrum is the noise window's, which NoiseWindowTest just wrote into
  // PowerSpectrum.
  LatchReference(core);
  SettlePreset(core, longPower);
  *level = core->InputEnergy;
}

static int32_t BufferInput(const float * primaryIn, const float * secondaryIn, double * levelOut,
                           float * offsetOut, int32_t * decisionOut, EcCoreState * core)
{
  // All pointers are checked before any history changes.
  if (!secondaryIn || !offsetOut || !primaryIn || !levelOut || !decisionOut || !core)
    return EcNullPointer;
  AppendHistory(core->PrimaryHistory, core->PrimaryHistoryLength, &core->PrimaryHistoryFill, primaryIn);
  AppendHistory(core->SecondaryHistory, core->SecondaryHistoryLength, &core->SecondaryHistoryFill,
                secondaryIn);
  NoiseTrackStep(core, decisionOut, levelOut);
  *offsetOut = core->ReportedOffset;
  return EngineOk;
}
