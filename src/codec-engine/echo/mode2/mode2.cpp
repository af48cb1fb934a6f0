/*
 * Runs mode 2 of the echo canceller: fixed-point subband cancellation on 16-sample blocks behind a
 * float frame interface. EcMode2GetSize totals the state, shared and scratch bytes. EcMode2Init
 * carves the state block into filter banks, a pointer table, the spectra of the far-end ring and
 * two coefficient sets, and the controller; it places the shared record and upsampling filter in
 * the second block. EcMode2AttachScratch must run before frames are processed. Each 80-sample
 * frame goes to int16, then block by block through EcMode2CancelBlock, then through the optional
 * residual stage, upsampling filter and comfort noise.
 */
#include "codec-engine/echo/mode2/mode2.h"

#include "codec-engine/echo/canceller/residual_stage.h"
#include "codec-engine/echo/filter_bank/filter_bank.h"
#include "codec-engine/echo/mode2/control.h"
#include "codec-engine/echo/mode2/pair_compare.h"
#include "codec-engine/echo/mode2/subband.h"
#include "codec-engine/echo/samples/scaled_conversions.h"
#include "codec-engine/echo/scaled_vectors/scaled_vectors.h"
#include "codec-engine/echo/sub_scaled/sub_scaled.h"
#include "codec-engine/echo/vectors/f64_vectors.h"
#include "codec-engine/primitives/memory.h"

#include <initializer_list>
#include <math.h>
#include <string.h>

namespace {

// An 80-sample frame is cancelled as consecutive blocks of EcMode2Block samples.
constexpr int32_t frameSamples = 80;
// Bins 0 and 1 are left out of the power sums, filtering and adaptation, and the output zeroes
// them.
constexpr int32_t firstBin = 2;
constexpr int32_t spectrumBytes = 8 * EcMode2Bins;   // 264
// A 264-byte spectrum plus up to 31 bytes of alignment fits in each 296-byte piece, so the seven
// pieces take 2072 bytes of scratch.
constexpr int32_t scratchPiece = 296;
constexpr int32_t scratchSpectra = 7;
constexpr int32_t bankOrder = 6, bankWindow = 64;
constexpr int32_t filterShift = 20;

int32_t Align16(int32_t bytes)
{
  return (bytes + 15) & ~15;
}

EcMode2State * StateOf(void * state)
{
  return static_cast<EcMode2State *>(state);
}

// The Hann window of period 63 in Q13 that the banks share.
struct Window
{
  int16_t taps[bankWindow];
  Window()
  {
    // Tap i is 8192 * sin^2(pi * i / 63), so the taps near i = 31 come close to 8192, 1.0 in Q13.
    for (int32_t i = 0; i < bankWindow; ++i)
      taps[i] = static_cast<int16_t>(floor(4096.0 * (1.0 - cos(6.283185307179586 * i / 63.0))));
  }
};

const int16_t * BankWindow()
{
  // Built on the first call, then shared by every bank.
  static const Window window;
  return window.taps;
}

struct Layout
{
  int32_t bankState, bankInit, bankWork, controller, partitions;
};

Layout LayoutOf(int32_t rate, int32_t tailMs)
{
  Layout l = {};
  EcMode2FilterBankGetSize(bankOrder, bankWindow, &l.bankState, &l.bankInit, &l.bankWork);
  // Any rate other than 16000 is counted at 8 samples per ms; partitions are the tail's samples
  // over the block length rounded up, so 64 ms at 16 kHz gives 1024 samples and 64 partitions.
  const int32_t samples = (rate == 16000 ? 16 : 8) * tailMs;
  l.partitions = (samples - 1) / EcMode2Block + 1;
  EcMode2ControllerGetSize(EcMode2Bins, EcMode2Block, l.partitions, rate, &l.controller);
  return l;
}

int32_t FixedPartBytes()
{
  return Align16(int32_t(sizeof(EcMode2State)));
}

// A 64-bit value shifted right arithmetically by shift, or left (wrapping)
// by -shift.
int64_t Shifted(int64_t v, int32_t shift)
{
  // Right shifts beyond 63 leave only the sign (0 or -1), and left shifts beyond 63 give 0; the
  // left shift goes through uint64 so negative values wrap instead of being undefined.
  if (shift >= 0)
    return shift > 63 ? v >> 63 : v >> shift;
  return -shift > 63 ? 0 : static_cast<int64_t>(uint64_t(v) << -shift);
}

int64_t BinPower(const int32_t * v)
{
  // Rounded power of one complex bin scaled down by 2^14; re = im = 128 gives (16384 + 16384 +
  // 8192) >> 14 = 2.
  return (int64_t(v[0]) * v[0] + int64_t(v[1]) * v[1] + 8192) >> 14;
}

void CopySet(int32_t * const * from, int32_t * const * to, int32_t partitions)
{
  // A spectrum is 33 complex int32 values, the same 264 bytes as 33 doubles, so the 64-bit copy
  // moves it whole.
  for (int32_t i = 0; i < partitions; ++i)
    CopyF64(reinterpret_cast<const double *>(from[i]), reinterpret_cast<double *>(to[i]), EcMode2Bins);
}

// The coefficients' change of the last update: sum and magnitude sum over
// the bins of the echo estimate against the scaled errors.
void UpdateActivity(EcMode2State * s, const int32_t * estimate, const int32_t * g, const int32_t * steps)
{
  // Per bin, t1 is the cross term of the estimate and g scaled by 2^(exponent - 58), and t2 is g's
  // power times the bin's far power scaled by 2^(2 * exponent - 102), where exponent is the
  // controller's step exponent. The signed sum of t1 + t2 is added to modelLevel and the sum of
  // magnitudes becomes updateActivity. Every sum goes through uint64, so overflow wraps.
  int64_t acc = 0, magnitude = 0;
  for (int32_t k = firstBin; k < EcMode2Bins; ++k) {
    const int32_t exponent = steps[2 * k + 1];
    const int64_t cross = static_cast<int64_t>(uint64_t(int64_t(estimate[2 * k]) * g[2 * k]) +
                                               uint64_t(int64_t(estimate[2 * k + 1]) * g[2 * k + 1]));
    const int64_t t1 = Shifted(cross, exponent - 58);
    const int64_t gain = int64_t(g[2 * k]) * g[2 * k] + int64_t(g[2 * k + 1]) * g[2 * k + 1];
    const int64_t t2 = Shifted(static_cast<int64_t>(uint64_t(gain) * uint64_t(s->farBinPower[k])), 2 * exponent - 102);
    const int64_t t = static_cast<int64_t>(uint64_t(t1) + uint64_t(t2));
    acc = static_cast<int64_t>(uint64_t(acc) + uint64_t(t));
    magnitude = static_cast<int64_t>(uint64_t(magnitude) + uint64_t(t < 0 ? -t : t));
  }
  s->modelLevel = static_cast<int64_t>(uint64_t(s->modelLevel) + uint64_t(acc));
  s->updateActivity = magnitude;
}

} // namespace

int32_t EcMode2GetSize(int32_t rate, int32_t tailMs, int32_t * stateBytes, int32_t * sharedBytes,
                       int32_t * scratchBytes, int32_t)
{
  if (rate != 8000 && rate != 16000)
    return 1;
  const Layout l = LayoutOf(rate, tailMs);
  int32_t blockLength = 0, shared = 0, upsample = 0;
  EcMode2GetBlockLength(rate, &blockLength);
  // One pointer per spectrum of the far ring and both coefficient sets, three per partition; the
  // state total then adds the same pieces Init carves: three bank states, the shared bank init and
  // work areas, the fixed state, the controller, the spectra and this table.
  const int32_t pointers = int32_t(sizeof(void *)) * 3 * l.partitions;
  *stateBytes = 3 * Align16(l.bankState) + Align16(l.bankInit) + Align16(l.bankWork) + FixedPartBytes() +
                Align16(l.controller) + Align16(3 * spectrumBytes * l.partitions) + Align16(pointers) +
                Align16(2 * blockLength) + 32;
  EcComputeWorkSizes(EcMode2Block, &shared, rate, scratchBytes);
  // Init puts the shared record at bank1 rounded up to 16 and the filter Align16(shared) bytes
  // after it; shared + Align16(upsample) + 46 rounded down to 16 still leaves at least 31 spare
  // bytes, enough for both roundings of up to 15.
  EcUpsampleFilterGetSize(frameSamples, &upsample);
  *sharedBytes = (shared + Align16(upsample) + 46) & ~15;
  return 0;
}

// Failure gives 1, or EcCommonInit's status; the three banks are set up before the rate is
// checked.
int32_t EcMode2Init(void * state, void * bank1, int32_t rate, int32_t tailMs, int32_t)
{
  if (!state || !bank1)
    return 1;
  EcMode2State * s = StateOf(state);
  const Layout l = LayoutOf(rate, tailMs);
  uint8_t * next = static_cast<uint8_t *>(state) + FixedPartBytes();
  // Bump allocation: each piece starts where the previous one, rounded up to 16 bytes, ended.
  auto take = [&next](int32_t bytes) {
    uint8_t * at = next;
    next += Align16(bytes);
    return at;
  };
  s->outputBank = take(l.bankState);
  s->farBank = take(l.bankState);
  s->nearBank = take(l.bankState);
  uint8_t * bankInit = take(l.bankInit);
  // All three banks share one init area and the same window.
  for (uint8_t * bank : { s->outputBank, s->farBank, s->nearBank })
    if (EcMode2FilterBankInit(bank, bankOrder, EcMode2Block, bankWindow, BankWindow(), bankInit) != EngineOk)
      return 1;
  s->bankWork = take(l.bankWork);
  if (rate != 8000 && rate != 16000)
    return 1;
  const int32_t p = l.partitions;
  s->partitions = p;
  s->bins = EcMode2Bins;
  int32_t ** pointers = reinterpret_cast<int32_t **>(take(int32_t(sizeof(void *)) * 3 * p));
  int32_t * spectra = reinterpret_cast<int32_t *>(take(3 * spectrumBytes * p));
  ZeroU8(reinterpret_cast<uint8_t *>(spectra), 3 * spectrumBytes * p);
  // Spectrum i lies 2 * 33 int32 after the one before it: the first p pointers form the far ring,
  // the next p the adaptive set and the last p the stored set, all zeroed above.
  for (int32_t i = 0; i < 3 * p; ++i)
    pointers[i] = spectra + 2 * EcMode2Bins * i;
  s->farSpectra = pointers;
  s->adaptiveCoefs = pointers + p;
  s->storedCoefs = pointers + 2 * p;
  s->controller = reinterpret_cast<EcMode2Controller *>(take(l.controller));
  if (EcMode2ControllerInit(s->controller, EcMode2Bins, EcMode2Block, p, rate) != EngineOk)
    return 1;
  s->commonRecord = reinterpret_cast<EcSharedState *>((reinterpret_cast<uintptr_t>(bank1) + 15) & ~uintptr_t(15));
  const int32_t status = EcCommonInit(s->commonRecord, rate, EcMode2Block, EcMode2AttenuatorParam);
  if (status != 0)
    return status;
  int32_t shared = 0;
  EcComputeWorkSizes(EcMode2Block, &shared, rate, &s->scratchSize);
  s->outputFilter = reinterpret_cast<EcUpsampleFilterState *>(reinterpret_cast<uint8_t *>(s->commonRecord) +
                                                              Align16(shared));
  EcUpsampleFilterInit(s->outputFilter, frameSamples);
  EcBinGainInit(&s->binGain);
  s->stages.adaptiveCoefs = s->adaptiveCoefs;
  s->stages.storedCoefs = s->storedCoefs;
  s->stages.partitions = p;
  EcMode2OutputStagesReset(&s->stages);
  // A fresh state adapts, with residual enable and level 1 and no double talk.
  s->flags = EcMode2FlagAdapt;
  s->residualEnable = s->residualLevel = 1;
  s->talkFlag = 0;
  s->alternate = 0;
  s->modelLevel = s->updateActivity = 0;
  memset(s->farBinPower, 0, sizeof s->farBinPower);
  return 0;
}

int32_t EcMode2AttachScratch(void * state, void * scratch)
{
  if (!state)
    return 1;
  EcMode2State * s = StateOf(state);
  // A null scratch keeps the area attached before and fails if there is none; each call rewinds
  // the cursor and sets the end from the size Init computed.
  if (scratch)
    s->scratchBase = static_cast<uint8_t *>(scratch);
  else if (!s->scratchBase)
    return 1;
  s->scratchCursor = s->scratchBase;
  s->scratchEnd = s->scratchBase + s->scratchSize;
  return 0;
}

int32_t EcMode2Control(void * state, int32_t code)
{
  if (!state)
    return 1;
  EcMode2State * s = StateOf(state);
  // Codes 1 and 2 reset the controller only when adaptation was off; code 0 clears both
  // coefficient sets; unknown codes, 4 included, change nothing and still return 0.
  switch (code) {
    case 0:
      for (int32_t i = 0; i < s->partitions; ++i) {
        ZeroF64(reinterpret_cast<double *>(s->adaptiveCoefs[i]), EcMode2Bins);
        ZeroF64(reinterpret_cast<double *>(s->storedCoefs[i]), EcMode2Bins);
      }
      break;
    case 1:
    case 2:
      if (!(s->flags & EcMode2FlagAdapt))
        EcMode2ControllerReset(s->controller);
      s->flags |= EcMode2FlagAdapt;
      break;
    case 3:
      s->flags &= ~uint32_t(EcMode2FlagAdapt);
      break;
    case 5:
      s->flags |= EcMode2FlagResidual;
      s->residualEnable = 1;
      EcMode2SelectPreset(state, 4, 0);
      break;
    case 6:
      s->flags &= ~uint32_t(EcMode2FlagResidual);
      s->residualEnable = 0;
      EcMode2SelectPreset(state, 0, 0);
      break;
    case 7:
      s->flags |= EcMode2FlagToneCheck;
      break;
    case 8:
      s->flags &= ~uint32_t(EcMode2FlagToneCheck);
      break;
    case 9:
      EcSetSubMode(s->commonRecord, 2);
      s->flags |= EcMode2FlagSubMode;
      break;
    case 10:
      EcSetSubMode(s->commonRecord, 0);
      s->flags |= EcMode2FlagOutputFilter;
      break;
    case 11:
      EcSetSubMode(s->commonRecord, 1);
      s->flags &= ~uint32_t(EcMode2FlagSubMode | EcMode2FlagOutputFilter);
      break;
    default:
      break;
  }
  return 0;
}

int32_t EcMode2GetStatus(void * state, int32_t * residual, int32_t * tone, int32_t * adapt, int32_t * fixed,
                         int32_t * filter)
{
  // Each output holds the Control code that gives the current setting: adapt, for example, is 1
  // while adapting and 3 when not.
  const uint32_t flags = StateOf(state)->flags;
  *residual = flags & EcMode2FlagResidual ? 5 : 6;
  *tone = flags & EcMode2FlagToneCheck ? 7 : 8;
  *adapt = flags & EcMode2FlagAdapt ? 1 : 3;
  *fixed = 4;
  *filter = flags & EcMode2FlagSubMode ? 0 : 1;
  return 0;
}

int32_t EcMode2CancelBlock(EcMode2State * s, const int16_t * x, const int16_t * y, int16_t * e, int32_t * lowTalk)
{
  if (!x || !y || !e)
    return 1;
  // The seven spectra need 2072 bytes; they are taken from the cursor here and handed back at the
  // end, and no path in between returns early.
  if (s->scratchEnd - s->scratchCursor < scratchSpectra * scratchPiece)
    return 1;
  int32_t * spectra[scratchSpectra];
  for (int32_t i = 0; i < scratchSpectra; ++i)
    spectra[i] = reinterpret_cast<int32_t *>((reinterpret_cast<uintptr_t>(s->scratchCursor + i * scratchPiece) + 31) &
                                             ~uintptr_t(31));
  s->scratchCursor += scratchSpectra * scratchPiece;
  int32_t * near = spectra[0];
  int32_t * errorA = spectra[1];
  int32_t * errorB = spectra[2];
  int32_t * echoA = spectra[3];
  int32_t * echoB = spectra[4];
  int32_t * scaled = spectra[5];
  int32_t * steps = spectra[6];
  const int32_t p = s->partitions;
  const bool adapting = (s->flags & EcMode2FlagAdapt) != 0;
  // While adapting, both sets are filtered during double talk on every other block. Otherwise they
  // are filtered during double talk when the last update had activity, and because the
  // non-adapting branch zeroes updateActivity, that holds for at most the first block after
  // adaptation stops.
  const int32_t pair = adapting ? (s->talkFlag != 0 && s->alternate != 0) : (s->talkFlag != 0 && s->updateActivity > 0);

  // farBinPower stays the sum of BinPower over the spectra in the ring: the oldest spectrum's
  // share is removed before its buffer is reused for the newest.
  for (int32_t k = firstBin; k < EcMode2Bins; ++k)
    s->farBinPower[k] -= BinPower(s->farSpectra[p - 1] + 2 * k);
  int32_t * oldest = s->farSpectra[p - 1];
  for (int32_t i = p - 1; i > 0; --i)
    s->farSpectra[i] = s->farSpectra[i - 1];
  s->farSpectra[0] = oldest;
  EcMode2FilterBankAnalysis(x, s->farSpectra[0], s->farBank, 0, s->bankWork);
  EcMode2FilterBankAnalysis(y, near, s->nearBank, 0, s->bankWork);
  for (int32_t k = firstBin; k < EcMode2Bins; ++k)
    s->farBinPower[k] += BinPower(s->farSpectra[0] + 2 * k);

  EcMode2SubbandFilter(s->farSpectra, s->adaptiveCoefs, p, echoA, firstBin, EcMode2Bins, filterShift);
  SubScaledComplexI32(echoA, near, errorA, EcMode2Bins, 0);
  if (pair) {
    EcMode2SubbandFilter(s->farSpectra, s->storedCoefs, p, echoB, firstBin, EcMode2Bins, filterShift);
    SubScaledComplexI32(echoB, near, errorB, EcMode2Bins, 0);
  }
  int32_t result = 0;
  // A result of 1 selects the stored set's error and estimate; -1 marks the stored set valid.
  EcMode2FilterPairCompare(errorA, errorB, s->adaptiveCoefs, s->storedCoefs, &s->modelLevel, &result,
                           s->updateActivity, pair, adapting, firstBin, s->controller);
  int32_t * error = result == 1 ? errorB : errorA;
  const int32_t * estimate = result == 1 ? echoB : echoA;
  if (result == -1)
    s->stages.storedValid = 1;

  int32_t talk = s->talkFlag;
  // talk starts as the previous flag and is replaced by the controller; talkFlag changes only
  // after the block, so the onset check below still sees the old value.
  EcMode2SubbandControl(s->farSpectra, near, error, steps, &talk, &s->stages.lowBandTalk, firstBin, s->controller);
  if (adapting) {
    EcMode2SubbandAdapt(s->farSpectra, error, s->adaptiveCoefs, p, scaled, steps, firstBin, EcMode2Bins,
                        filterShift);
    // Reads the step exponents the controller just wrote and the scaled errors the adaptation left
    // in scaled.
    UpdateActivity(s, estimate, scaled, steps);
  } else {
    s->updateActivity = 0;
  }
  if (s->residualEnable == 2)
    EcBinGainUpdate(&s->binGain, error, s->talkFlag, s->stages.gateOpen);
  // Entries 0 to 3 are bins 0 and 1, which are never cancelled.
  error[0] = error[1] = error[2] = error[3] = 0;
  EcMode2ShapeSpectrum(&s->stages, error);
  EcMode2FilterBankSynthesis(error, e, s->outputBank, 0, s->bankWork);
  // Output gain of 11114 / 16384, about 0.678.
  MulConstPow2InPlaceI16(11114, e, EcMode2Block, 14);
  if (s->residualEnable == 2 || s->residualEnable == 3)
    EcMode2StartupGate(&s->stages, x, y, e);

  // Double talk begins: keep a copy of a set not yet kept.
  if (s->talkFlag == 0 && talk == 1) {
    // Cleared here and toggled below, alternate is 1 on the next block, which then filters both
    // sets if adapting.
    s->alternate = 0;
    if (!s->stages.storedValid) {
      CopySet(s->adaptiveCoefs, s->storedCoefs, p);
      s->stages.storedValid = 1;
    }
  }
  s->talkFlag = talk;
  s->alternate ^= 1;
  *lowTalk = s->stages.lowBandTalk;
  // The count stops growing once it reaches 288000000.
  if (s->stages.sampleCount < 288000000)
    s->stages.sampleCount += EcMode2Block;
  // Hands back the seven pieces taken above.
  s->scratchCursor -= scratchSpectra * scratchPiece;
  return 0;
}

int32_t EcMode2ProcessFrame(void * state, const float * far, const float * near, float * out)
{
  EcMode2State * s = StateOf(state);
  EcSharedState * shared = s->commonRecord;
  // The shared record receives this state's scratch, so the residual stage draws from the same
  // area.
  shared->scratchBase = s->scratchBase;
  shared->scratchCursor = s->scratchCursor;
  shared->scratchEnd = s->scratchEnd;
  int16_t x[frameSamples], y[frameSamples], e[frameSamples];
  for (int32_t i = 0; i < frameSamples; ++i) {
    x[i] = static_cast<int16_t>(static_cast<int32_t>(far[i]));
    y[i] = static_cast<int16_t>(static_cast<int32_t>(near[i]));
  }
  const bool tone = (s->flags & EcMode2FlagToneCheck) &&
                    EcCheckDisableTone(far, near, uint16_t(shared->sampleRate), frameSamples, &shared->toneHold) != 0;
  // When the tone check fires, the near signal passes through unchanged and no block is cancelled.
  if (tone) {
    CopyI16(y, e, frameSamples);
  } else {
    for (int32_t b = 0; b < frameSamples; b += EcMode2Block) {
      int32_t lowTalk = 0;
      const int32_t status = EcMode2CancelBlock(s, x + b, y + b, e + b, &lowTalk);
      // A failing block ends the frame with out not yet written.
      if (status != 0)
        return status;
      if (s->residualEnable == 2)
        EcMode2ResidualGain(&s->stages, e + b, y + b);
    }
    // The residual stage works in float on sub-blocks, so the int16 output goes through out and
    // back.
    if (s->residualEnable == 1 || s->residualEnable == 3) {
      ConvertI16ToF32Scale(e, out, frameSamples, 0);
      for (int32_t b = 0; b < frameSamples; b += EcSubBlockSamples)
        EcResidualStage(shared, far + b, near + b, out + b, s->residualEnable, s->residualLevel, 48);
      ConvertF32ToI16Scale(out, e, frameSamples, 0, 0);
    }
    if (s->flags & (EcMode2FlagSubMode | EcMode2FlagOutputFilter))
      EcUpsampleFilterBlock(s->outputFilter, e, e);
    if (s->residualLevel == 2)
      for (int32_t b = 0; b < frameSamples; b += EcMode2Block)
        EcMode2AddComfortNoise(&s->stages, s->residualEnable, e + b);
  }
  for (int32_t i = 0; i < frameSamples; ++i)
    out[i] = e[i];
  return 0;
}

int32_t EcMode2SetResidualStageEnable(void * state, int32_t value)
{
  // Stored as int16, so only the low 16 bits of value are kept.
  StateOf(state)->residualEnable = static_cast<int16_t>(value);
  return 0;
}

int32_t EcMode2SetResidualStageLevel(void * state, int32_t value)
{
  StateOf(state)->residualLevel = static_cast<int16_t>(value);
  return 0;
}

int32_t EcMode2SelectPreset(void * state, int32_t preset, int32_t kind)
{
  // Presets go through the shared record with mode 2's attenuator parameter.
  return EcSelectPreset(StateOf(state)->commonRecord, preset, kind, EcMode2AttenuatorParam);
}
