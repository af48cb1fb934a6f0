// The core record's routines, written once for the generic copy and the
// SSE2 level. The including file defines the copies of its level it calls:
// EC_CORE_ZERO_F32, EC_CORE_ZERO_F64, EC_CORE_SET_F32, EC_CORE_SET_F64,
// EC_CORE_REAL_GET_SIZE and EC_CORE_SET_PRESET. The specification is built
// by the slot's own FftRealInit copy, the one whose transforms read it.
#include "codec-engine/echo/core_state/core_state.h"

// Only these four rates are accepted; every length below scales with rate / 8000.
static int ValidCoreRate(int32_t rate)
{
  return rate == 8000 || rate == 16000 || rate == 22050 || rate == 32000;
}

// Rounds up to a multiple of 32: 100 becomes 128, and 128 stays 128.
static int32_t Round32(int32_t bytes)
{
  return (bytes + 31) & ~31;
}

// The size is laid out as the tail offset, then the order-7 specification, then one area large
// enough for the build buffer or the work buffer, whichever is larger (init reuses the build
// buffer as the work area), then two histories of rate * 1024 / 8000 floats. Each part is rounded
// to 32 bytes; at 16000 Hz each history is 2048 floats, 8192 bytes.
static int32_t CoreGetSize(int32_t rate, int32_t * size)
{
  if (!size)
    return EcNullPointer;
  if (!ValidCoreRate(rate))
    return EcBadRateOrSize;
  int32_t spec = 0, build = 0, work = 0;
  // These arguments must match the ones CoreInit passes to the init routine, so that the sizes
  // cover what is built.
  EC_CORE_REAL_GET_SIZE(7, 2, 2, &spec, &build, &work);
  const int32_t history = rate * 1024 / 8000;
  *size = EC_CORE_TAIL_OFFSET + Round32(spec) + Round32(build > work ? build : work) +
          2 * Round32(4 * history);
  return EngineOk;
}

static int32_t CoreSetPreset(int32_t preset, EcCoreState * core)
{
  // Preset 5, which init loads, matches preset 2 except that it leaves PresetSettled at 0.
  static const struct
  {
    float gainScale, lowFloor, floor, attenuation, smoothing, secondHold, hold, fade;
    int32_t holdDivisor, settled;
  } presets[6] = {
    { 0.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
    { 0.03125f, 0.25f, 0.4f, 0.08f, 0.998f, 0.02f, 0.04f, 0.06f, 40, 1 },
    { 0.03125f, 0.003f, 0.275f, 1.0f, 0.991f, 0.5f, 0.2f, 0.3f, 40, 1 },
    { 0.03125f, 0.003f, 0.275f, 0.5f, 0.981f, 0.5f, 0.2f, 0.3f, 40, 1 },
    { 0.00390625f, 0.003f, 0.04f, 0.0625f, 0.981f, 0.015f, 0.04f, 0.6f, 100, 1 },
    { 0.03125f, 0.003f, 0.275f, 1.0f, 0.991f, 0.5f, 0.2f, 0.3f, 40, 0 },
  };
  if (!core)
    return EcNullPointer;
  if (preset < 0 || preset > 5)
    return EcBadRateOrSize;
  core->PresetNumber = preset;
  core->GainScale = presets[preset].gainScale;
  // Preset 0 records only its number and a zero gain scale. Every other field keeps the values of
  // the previous preset, PresetSettled and HoldCount included.
  if (preset == 0)
    return EngineOk;
  core->LowBinGainFloor = presets[preset].lowFloor;
  core->GainFloor = presets[preset].floor;
  core->BlockAttenuation = presets[preset].attenuation;
  core->PowerSmoothing = presets[preset].smoothing;
  core->PowerSmoothingRest = (float)(1.0f - presets[preset].smoothing);
  core->SecondHoldGain = presets[preset].secondHold;
  core->HoldGain = presets[preset].hold;
  core->FadeGain = presets[preset].fade;
  // HoldCount is the rate divided by the preset's divisor. At 16000 Hz that is 16000 / 40 = 400
  // for presets 1 to 3 and 5, and 16000 / 100 = 160 for preset 4.
  core->HoldCount = core->SampleRate / presets[preset].holdDivisor;
  core->PresetSettled = presets[preset].settled;
  return EngineOk;
}

// Packs the nine windows end to end in WindowTaps. Window i starts at i * i, because windows 0 to
// i-1 hold 1 + 3 + ... + (2i-1) = i * i taps, and all 81 taps fill the array exactly. Each tap is
// half its distance to the nearer end, rounded down, plus 0.5, and the taps are then normalised to
// sum to 1. Window 2 is 0.5, 0.5, 1.5, 0.5, 0.5, divided by 3.5.
static void BuildWindows(EcCoreState * core)
{
  for (int32_t i = 0; i < EcCoreWindowCount; ++i) {
    float * taps = core->WindowTaps + i * i;
    core->SmoothWindows[i] = taps;
    float sum = 0.0f;
    for (int32_t k = 0; k <= 2 * i; ++k) {
      const int32_t d = k < 2 * i - k ? k : 2 * i - k;
      taps[k] = (float)(d / 2) + 0.5f;
      sum = sum + taps[k];
    }
    for (int32_t k = 0; k <= 2 * i; ++k)
      taps[k] = taps[k] / sum;
  }
}

typedef int32_t (*EcRealSpecInit)(FftRealSpec ** spec, int32_t order, int32_t flag, int32_t hint,
                                  void * specMem, void * initMem);

// Must run before any other use of the record, because it sets the record's pointers into its own
// tail. The build status is kept and returned only at the end, so the rest of the record is
// initialised even when the build fails.
static int32_t CoreInit(int32_t rate, EcCoreState * core, EcRealSpecInit realInit)
{
  if (!core)
    return EcNullPointer;
  if (!ValidCoreRate(rate))
    return EcBadRateOrSize;
  core->SampleRate = rate;
  // 128 samples at 8000 Hz and 256 at 16000; the history length is 1024 and 2048 samples.
  core->EnergyLength = rate * 128 / 8000;
  core->HistoryLength = rate * 1024 / 8000;
  EC_CORE_ZERO_F64(core->LatchedPower, EcCoreBins);
  EC_CORE_ZERO_F64(core->InverseBandPower, EcCoreBins);
  EC_CORE_SET_F64(1.0, core->InversePower, EcCoreBins);
  EC_CORE_ZERO_F64(core->PowerSpectrum, EcCoreBins);
  EC_CORE_ZERO_F64(core->SmoothedRatio, EcCoreBins);
  EC_CORE_ZERO_F32(core->Spectrum, 2 * EcCoreBins);
  EC_CORE_ZERO_F32(core->SmoothedBandRatio, EcCoreBins);
  EC_CORE_ZERO_F32(core->AnalysisFrame, 128);
  EC_CORE_ZERO_F32(core->OverlapBuffer, 64);

  int32_t spec = 0, build = 0, work = 0;
  EC_CORE_REAL_GET_SIZE(7, 2, 2, &spec, &build, &work);
  // This layout mirrors CoreGetSize (specification, shared build and work area, then the two
  // histories), so a change to one needs the same change in the other.
  uint8_t * tail = (uint8_t *)core + EC_CORE_TAIL_OFFSET;
  uint8_t * buffer = tail + Round32(spec);
  const int32_t status = realInit(&core->FftSpec, 7, 2, 2, tail, buffer);
  core->FftWork = buffer;
  core->PrimaryHistory = (float *)(buffer + Round32(build > work ? build : work));
  core->PrimaryHistoryLength = core->HistoryLength;
  EC_CORE_ZERO_F32(core->PrimaryHistory, core->PrimaryHistoryLength);
  core->PrimaryHistoryFill = 0;
  // The second history starts after the first history's length in bytes, rounded up to 32.
  core->SecondaryHistory = (float *)((uint8_t *)core->PrimaryHistory + Round32(4 * core->PrimaryHistoryLength));
  core->SecondaryHistoryLength = core->HistoryLength;
  EC_CORE_ZERO_F32(core->SecondaryHistory, core->SecondaryHistoryLength);

  core->ConfirmTarget = 3;
  core->SecondaryHistoryFill = 0;
  core->ConfirmCount = 0;
  core->InputEnergy = core->RunReferencePower = core->SpectralMean = core->InputEnergyInverse = 0.0;
  core->SpectrumReady = 0;
  core->NearLevel = 0.0f;
  core->BandEdgeLow = 14;
  core->BandEdgeHigh = 48;
  core->StabilityRatio = 3.0f;
  core->ReportedOffset = core->OffsetEstimate = 0.0f;
  core->SecondHoldCount = 400;
  core->FadeLength = 80.0f;
  core->DelayedInputPower = core->OutputPower = 0.0f;
  BuildWindows(core);
  // Must follow the assignment of SampleRate, because HoldCount is derived from it.
  EC_CORE_SET_PRESET(5, core);
  EC_CORE_ZERO_F32(core->BlockHistory, 32);
  // With edges 14 and 48 the bands hold 14, 34 and 17 bins, covering all 65.
  core->BandSizes[0] = core->BandEdgeLow;
  core->BandSizes[1] = core->BandEdgeHigh - core->BandEdgeLow;
  core->BandSizes[2] = EcCoreBins - core->BandEdgeHigh;
  for (int32_t i = 0; i < 3; ++i)
    core->BandSizeInverse[i] = (float)(1.0 / core->BandSizes[i]);
  EC_CORE_SET_F32(1.0f, core->GainHistory, 4);
  core->WindowIndexSmoothed = 1.0;
  // 3 at 8000 Hz, 6 at 16000, and 8 at 22050 (66150 / 8000, truncated).
  core->ConfirmExtensionMax = core->SampleRate * 3 / 8000;
  core->Kind = 1;
  // Only 8000 Hz counts as narrow; the three wider rates share the other values.
  const int narrow = core->SampleRate == 8000;
  core->PeakWindowWidth = narrow ? 4 : 6;
  core->LowZeroCrossLimit = narrow ? 6 : 2;
  core->BandSumWidth = 7;
  core->ZeroCrossLimit = narrow ? 56 : 28;
  core->RiseFactor = narrow ? 1.08f : 1.3f;
  core->SecondaryBlockEnergy = core->PrimaryBlockEnergy = 0;
  core->DominanceTenths = 11;
  core->AboveFloorTenths = 12;
  return status;
}
