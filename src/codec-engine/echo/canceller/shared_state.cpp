/*
 * Sizes and builds the residual-stage state that the modes share in bank 1. A head is followed by
 * biquad states, a block buffer, four real-transform specifications, two tone detectors, two
 * residual cores, the sample histories and a spare buffer. EcComputeWorkSizes and EcCommonInit
 * measure these areas with the same MeasureAreas call, and EcCommonInit carves them in 16-byte
 * steps. EcSelectPreset and EcSetSubMode change the settings later; a preset change also resets
 * every attenuator.
 */
#include "codec-engine/echo/canceller/shared_state.h"

#include "codec-engine/echo/biquad/biquad_state.h"
#include "codec-engine/echo/disable_tone/disable_tone.h"
#include "codec-engine/primitives/memory.h"
#include "codec-engine/realfft/real_spec.h"

#include <algorithm>
#include <iterator>

// On 32-bit targets the head is exactly the size EcSharedHeadSize reports, so the carved areas
// start where the bank layout expects them.
static_assert(sizeof(void *) != 4 || sizeof(EcSharedState) == EcSharedHeadBytes,
              "the 32-bit head is 1328 bytes");

namespace {

// Real transforms of 1024, 64, 128 and 256 points. MeasureAreas and EcCommonInit both index this
// table, so their orders stay in step.
constexpr int32_t specOrders[4] = { 10, 6, 7, 8 };
constexpr int32_t biquadSections = 2;
constexpr int32_t spareSamples = 64;

int32_t Align16(int32_t bytes)
{
  return (bytes + 15) & ~15;
}

// What the areas behind the head take.
struct Areas
{
  int32_t biquad;
  int32_t specs[4];
  int32_t largestBuffer;
  int32_t detector;
  int32_t core;
};

Areas MeasureAreas(int32_t blockLength, int32_t rate)
{
  Areas areas = {};
  IirBiquadGetStateSize(biquadSections, &areas.biquad);
  // The block buffer of 16 * blockLength bytes (1024 for blocks of 64) also counts toward the
  // largest buffer, which sizes the scratch area.
  areas.largestBuffer = 16 * blockLength;
  for (int32_t i = 0; i < 4; ++i) {
    int32_t init = 0, work = 0;
    FftRealGetSize(specOrders[i], 2, 2, &areas.specs[i], &init, &work);
    areas.largestBuffer = std::max({ areas.largestBuffer, init, work });
  }
  EcControllerGetSize(rate, &areas.detector);
  EcCoreGetSize(rate, &areas.core);
  return areas;
}

// Hands out areas of the record one after another, each rounded up to 16.
class Carver
{
  public:
    // Each Take advances by the byte count rounded up to 16, so every area starts 16-aligned when
    // the start is.
    explicit Carver(uint8_t * start) : next(start) { }
    template <class T>
    T * Take(int32_t bytes)
    {
      T * area = reinterpret_cast<T *>(next);
      next += Align16(bytes);
      return area;
    }
    uint8_t * Position() const { return next; }

  private:
    uint8_t * next;
};

// Passed in this order as spare, far ratio, talk ratio, noise ratio and far dominance, with the
// mode's value as the ERLE ratio. The ratios are in tenths, so 15 means 1.5.
constexpr int32_t attenuatorDefaults[5] = { 11, 11, 15, 12, 30 };

void ResetAttenuators(EcSharedState * shared, int32_t count, int32_t attenuatorParam)
{
  for (int32_t i = 0; i < count; ++i)
    EcAttenuatorReset(&shared->attenuators[i], attenuatorDefaults[0], attenuatorDefaults[1],
                      attenuatorDefaults[2], attenuatorDefaults[3], attenuatorDefaults[4],
                      attenuatorParam);
}

} // namespace

int32_t EcComputeWorkSizes(int32_t blockLength, int32_t * stateSize, int32_t rate,
                           int32_t * scratchSize)
{
  const Areas areas = MeasureAreas(blockLength, rate);
  *scratchSize = Align16(areas.largestBuffer) + 8208;
  // The biquad states, cores and detectors each count twice because EcCommonInit carves them in
  // pairs.
  int32_t size = Align16(16 * blockLength) + 2 * Align16(areas.biquad) + 2 * Align16(areas.core) +
                 2 * Align16(areas.detector) + EcSharedHeadSize() + 1152;
  for (int32_t spec : areas.specs)
    size += Align16(spec);
  *stateSize = size;
  return 0;
}

EcAttenuatorState * EcAttenuatorReset(EcAttenuatorState * att, int32_t spare, int32_t farRatio,
                                      int32_t talkRatio, int32_t noiseRatio,
                                      int32_t farDominance, int32_t erleRatio)
{
  att->nearSlow = att->errorSlow = att->farFast = att->nearFast = 0;
  att->hangover = att->converged = 0;
  att->spareRatio = spare;
  att->farRatio = farRatio;
  att->talkRatio = talkRatio;
  att->noiseRatio = noiseRatio;
  att->farDominance = farDominance;
  att->erleRatio = erleRatio;
  // -1 marks a convergence countdown that has not started; the attenuator step arms it to 6000 on
  // the first hangover with far dominance.
  att->convergeCountdown = -1;
  att->erleSmoothed = 0.0f;
  return att;
}

int32_t EcCommonInit(EcSharedState * shared, int32_t rate, int32_t blockLength,
                     int32_t attenuatorParam)
{
  const Areas areas = MeasureAreas(blockLength, rate);
  Carver carver(reinterpret_cast<uint8_t *>(shared) + EcSharedHeadSize());
  // Two cascades of the same two sections; no stage filters through them.
  static const float biquadTaps[2 * 6] = { 0.06846f, 0.13692f,     0.06846f, 1.0f, -1.15001380f, 0.42438f,
                                           0.98531f, -1.9706f,     0.06846f, 1.0f, -1.15001380f, 0.42438f };
  // Each entry of biquadStates gets its own state area but the same taps.
  for (void *& state : shared->biquadStates) {
    uint8_t * memory = carver.Take<uint8_t>(areas.biquad);
    IirState * built = nullptr;
    IirBiquadInit(&built, biquadTaps, biquadSections, nullptr, memory);
    state = built;
  }
  ZeroF32(shared->bandValues, int32_t(sizeof shared->bandValues / sizeof(float)));
  ResetAttenuators(shared, EcAttenuatorCount, attenuatorParam);
  shared->historyLength = shared->nearHistoryFill = shared->farHistoryFill = EcHistorySamples;
  shared->gainStart = shared->gainEnd = 16.0f;
  shared->spareLength = spareSamples;
  shared->windowLength = 64;
  shared->blockBuffer = carver.Take<float>(16 * blockLength);

  FftRealSpec ** specs = shared->fftSpecs;
  uint8_t * specMemory[4];
  for (int32_t i = 0; i < 4; ++i)
    specMemory[i] = carver.Take<uint8_t>(areas.specs[i]);
  int32_t status = 0;
  // Each set-up uses the memory after the last specification as its work area. The detectors are
  // carved from that memory next, so the transforms must be set up before EcControllerInit runs.
  // Only the last set-up's status is kept.
  for (int32_t i = 0; i < 4; ++i)
    status = FftRealInit(&specs[i], specOrders[i], 2, 2, specMemory[i], carver.Position());
  shared->bufferSizeLow = static_cast<int16_t>(areas.largestBuffer);

  EcToneHold & hold = shared->toneHold;
  hold.farDetector = carver.Take<uint8_t>(areas.detector);
  hold.nearDetector = carver.Take<uint8_t>(areas.detector);
  EcControllerInit(hold.farDetector, rate);
  EcControllerInit(hold.nearDetector, rate);
  // The quiet threshold is 582 squared as an energy; the held values and the quiet time start at
  // 0, with a hold limit of 250 ms.
  hold.quietEnergy = 582.0 * 582.0;
  hold.nearHeld = hold.farHeld = hold.quietMs = 0.0f;
  hold.holdLimitMs = 250.0f;

  for (EcCoreState *& core : shared->residualCores)
    core = carver.Take<EcCoreState>(areas.core);
  shared->farHistory = carver.Take<float>(4 * EcHistorySamples);
  shared->nearHistory = carver.Take<float>(4 * EcHistorySamples);
  shared->spareBuffer = carver.Take<float>(4 * spareSamples);

  shared->sampleRate = static_cast<int16_t>(rate);
  shared->subMode = 1;
  shared->noiseSeed = 1;
  // At 8000: rateUnit 250, shortCount 12, longCount 422 and 125 blocks of 64 per second. At 16000:
  // 500, 6, 211 and 250.
  shared->rateUnit = (rate * 32) >> 10;
  shared->shortCount = 3200 / shared->rateUnit;
  shared->longCount = 105600 / shared->rateUnit;
  shared->blocksPerSecond = rate / blockLength;
  shared->zero16 = 0;
  std::fill(std::begin(shared->zeros), std::end(shared->zeros), 0);
  shared->reserved = 0;
  ZeroF32(shared->farHistory, EcHistorySamples);
  ZeroF32(shared->nearHistory, EcHistorySamples);
  ZeroF32(shared->spareBuffer, spareSamples);
  for (EcCoreState * core : shared->residualCores)
    EcCoreInit(rate, core);
  shared->noiseEstimate = 0.0;
  // 0.4 s of muting for the residual stage: 3200 samples at 8000 and 6400 at 16000, both within 16
  // bits.
  shared->startupSamples = static_cast<int16_t>(2 * static_cast<int16_t>(rate) / 5);
  for (EcCoreState * core : shared->residualCores)
    EcCoreSetPreset(4, core);

  // The remaining values no stage reads.
  std::fill(std::begin(shared->binValues), std::end(shared->binValues), 0.0);
  std::fill(std::begin(shared->levels), std::end(shared->levels), 0.0);
  shared->gainRoot = 4.0;
  // gainEnd ends at 0, not the 16 set earlier together with gainStart.
  shared->gainEnd = 0.0f;

  shared->residualActivity = 0.0f;
  shared->preset = 4;
  shared->attenuatorCount = EcAttenuatorCount;
  return status;
}

int32_t EcSelectPreset(EcSharedState * shared, int32_t preset, int32_t kind,
                       int32_t attenuatorParam)
{
  // A preset outside 0..4 changes nothing and returns -1.
  if (preset < 0 || preset > 4)
    return -1;
  for (EcCoreState * core : shared->residualCores)
    EcCoreSetPreset(preset, core);
  shared->preset = preset;
  // Resetting every attenuator drops its convergence and hangover, so a preset change restarts the
  // attenuators' learning.
  ResetAttenuators(shared, shared->attenuatorCount, attenuatorParam);
  // Kinds 0, 1 and 2 map to 1, 0 and -1 for the cores.
  static const int32_t kinds[3] = { 1, 0, -1 };
  // An out-of-range kind returns -1 after the preset and the attenuator reset have already taken
  // effect.
  if (kind < 0 || kind > 2)
    return -1;
  EcCoreSetKind(kinds[kind], shared->residualCores[0]);
  return EcCoreSetKind(kinds[kind], shared->residualCores[1]);
}

int32_t EcSetSubMode(EcSharedState * shared, int32_t value)
{
  // Values outside 1..3 return 1 and leave the sub-mode unchanged.
  if (value < 1 || value > 3)
    return 1;
  shared->subMode = value;
  return 0;
}
