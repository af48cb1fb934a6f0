/*
 * Builds the canceller's front-end function table and routes each entry point to one of three mode
 * routine sets chosen by the configured mode. A caller asks for the bank count and bank sizes,
 * supplies four banks, and then calls EcInit. EcInit places the handle record at the start of bank
 * 0 and sets up the core state in bank 3. It then initialises the mode state with bank 1 as shared
 * memory, attaches bank 2 as scratch and sends the settings as control codes. EcReinit and
 * EcControl later resend settings, and EcProcessFrame converts 16-bit frames to floats, runs the
 * mode's frame routine and converts the result back.
 */
#include "codec-engine/echo/canceller/canceller_table.h"

#include "codec-engine/core/cpu_features.h"
#include "codec-engine/echo/canceller/mode0.h"
#include "codec-engine/echo/mode1/mode1.h"
#include "codec-engine/echo/mode2/mode2.h"
#include "codec-engine/echo/core_state/core_state.h"
#include "codec-engine/echo/samples/scaled_conversions.h"
#include "codec-engine/realfft/signal_memory.h"

// Only 32-bit builds check the record size; other pointer sizes skip the check.
static_assert(sizeof(void *) != 4 || sizeof(EcHandleRecord) == EcHandleBytes,
              "the 32-bit handle is 128 bytes");

namespace {

constexpr int32_t bankCount = 4;
constexpr int32_t bankAlignment = 32;
constexpr int32_t infoBytes = 80;
// Two rows, one per supported rate, matching the rateCount of 2 that EcGetInfo reports.
constexpr int32_t rateList[2][3] = { { 8000, 16, 0 }, { 16000, 16, 0 } };

const EcModeRoutines mode1Routines = {
  EcGetFrameLength, EcMode1GetSize, EcMode1Init, EcMode1Control, EcMode1GetStatus, EcMode1Query,
  EcMode1ProcessFrame, EcMode1SetResidualStageEnable, EcMode1SetResidualStageLevel, EcMode1SelectPreset,
};

const EcModeRoutines mode2Routines = {
  EcGetFrameLength, EcMode2GetSize, EcMode2Init, EcMode2Control, EcMode2GetStatus, EcMode0Query,
  EcMode2ProcessFrame, EcMode2SetResidualStageEnable, EcMode2SetResidualStageLevel, EcMode2SelectPreset,
};

const EcModeRoutines mode0Routines = {
  EcGetFrameLength, EcMode0GetSize, EcMode0Init, EcMode0Control, EcMode0GetStatus,
  EcMode0GetDelay, EcMode0ProcessFrame, EcMode0SetResidualStageEnable, EcMode0SetComfortNoise,
  EcMode0SelectPreset,
};

int32_t ModeIndex(int32_t mode)
{
  // Any mode other than 0 or 1, negative ones included, selects index 2.
  return mode == 0 ? 0 : mode == 1 ? 1 : 2;
}

const EcModeRoutines & RoutinesOf(int32_t mode)
{
  const int32_t index = ModeIndex(mode);
  return index == 0 ? mode0Routines : index == 1 ? mode1Routines : mode2Routines;
}

// The post-initialisation routine of each mode.
int32_t AttachScratch(int32_t mode, void * state, void * scratch)
{
  // Uses the same index as RoutinesOf, so the scratch attach matches the routines the handle
  // stores.
  switch (ModeIndex(mode)) {
    case 0:
      return EcMode0AttachScratch(state, scratch);
    case 1:
      return EcMode1AttachScratch(state, scratch);
    default:
      return EcMode2AttachScratch(state, scratch);
  }
}

EcHandleRecord * HandleOf(EcHandle handle)
{
  return static_cast<EcHandleRecord *>(handle);
}

bool UnsupportedFormat(const EcConfig & config)
{
  // Accepts only 16-bit samples at 8000 or 16000 Hz.
  return config.bits != 16 || (config.rate != 8000 && config.rate != 16000);
}

bool TailOutOfRange(int32_t tail)
{
  // Tails from 1 to 200 inclusive pass.
  return tail < 1 || tail > 200;
}

// The settings the table refuses when negative.
bool NegativeSetting(int32_t resetFilters, int32_t subMode, int32_t comfortNoise,
                     int32_t residualEnable, int32_t toneCheck, int32_t preset)
{
  return resetFilters < 0 || subMode < 0 || comfortNoise < 0 || residualEnable < 0 ||
         toneCheck < 0 || preset < 0;
}

void InitCoreState(EcHandleRecord * h)
{
  EcCoreState * core = static_cast<EcCoreState *>(h->coreState);
  EcCoreInit(h->coreRate, core);
  EcCoreSetPreset(4, core);
  EcCoreSetKind(1, core);
}

void SendAdaptation(EcHandleRecord * h, void * state, int32_t adaptMode)
{
  // Adaptation 1 and 2 send their own codes; every other value, 0 included, sends code 3 followed
  // by code 4.
  if (adaptMode == 1)
    h->routines.control(state, 1);
  else if (adaptMode == 2)
    h->routines.control(state, 2);
  else {
    h->routines.control(state, 3);
    h->routines.control(state, 4);
  }
}

// The control codes of the handle's settings, in their fixed order.
void SendControlSequence(EcHandleRecord * h)
{
  void * state = EcModeState(h);
  // Code 0 goes out only when a filter reset is asked for. The adaptation codes follow, then 5 or
  // 6 for the residual stage and 7 or 8 for the tone check. Last comes 9 for sub-mode 1, or 11 for
  // every other sub-mode.
  if (h->resetFilters != 0)
    h->routines.control(state, 0);
  SendAdaptation(h, state, h->adaptMode);
  h->routines.control(state, h->residualEnable != 0 ? 5 : 6);
  h->routines.control(state, h->toneCheck != 0 ? 7 : 8);
  h->routines.control(state, h->subMode == 1 ? 9 : 11);
}

void ApplySetters(EcHandleRecord * h)
{
  void * state = EcModeState(h);
  h->routines.setResidualEnable(state, h->residualEnable);
  h->routines.setComfortNoise(state, h->comfortNoise);
  // selectPreset takes both the preset and its kind from the handle.
  h->routines.selectPreset(state, h->preset, h->presetKind);
}

// The settings re-initialisation and control take: the configuration's
// fields from adaptation to presetKind, read from the whole record the front
// end's interface passes.
struct EcSettings
{
  int32_t adaptMode, resetFilters, comfortNoise, residualEnable, toneCheck, subMode, preset,
    presetKind;
};

EcSettings SettingsOf(const EcConfig * c)
{
  // Positional: comfortNoise is taken from residualLevel and resetFilters from clearFilters.
  return { c->adaptation, c->clearFilters, c->residualLevel, c->residualEnable, c->toneCheck,
           c->subMode, c->preset, c->presetKind };
}

} // namespace

int32_t EcGetInfoSize(int32_t * size)
{
  if (!size)
    return EcBadDataPointer;
  *size = infoBytes;
  return EcNoError;
}

int32_t EcGetInfo(EcHandle handle, EcInfo * info)
{
  if (!info)
    return EcBadDataPointer;
  info->name = "RAV_UZ_OR";
  info->rateCount = 2;
  info->rates = &rateList[0][0];
  EcConfig & c = info->config;
  // The 160 frame bytes are reported whether or not a handle is given.
  c.frameBytes = 160;
  if (!handle) {
    c.mode = 0;
    c.rate = 8000;
    c.bits = 16;
    c.channels = 1;
    c.tail = 16;
    c.adaptation = 1;
    c.clearFilters = 0;
    c.residualLevel = 1;
    c.residualEnable = 1;
    c.toneCheck = 1;
    c.subMode = 0;
    c.modeArgument = 0;
    c.preset = 4;
    return EcNoError;
  }
  const EcHandleRecord * h = HandleOf(handle);
  // The stored mode is reported through ModeIndex, so any mode beyond 1 reads back as 2.
  c.mode = ModeIndex(h->mode);
  c.rate = h->sampleRate;
  c.bits = h->bitsPerSample;
  c.channels = h->channels;
  c.tail = h->tailMs;
  c.frameDuration = 10;
  c.adaptation = h->adaptMode;
  c.clearFilters = h->resetFilters;
  c.residualLevel = h->comfortNoise;
  c.residualEnable = h->residualEnable;
  c.toneCheck = h->toneCheck;
  c.subMode = h->subMode;
  c.modeArgument = h->extraBlocks;
  c.preset = h->preset;
  return EcNoError;
}

int32_t EcGetBankCount(const EcConfig * config, int32_t * count)
{
  if (!config || !count)
    return EcBadDataPointer;
  *count = bankCount;
  return EcNoError;
}

int32_t EcGetBankSizes(const EcConfig * config, EcMemoryBank * banks)
{
  if (!config || !banks)
    return EcBadDataPointer;
  if (UnsupportedFormat(*config))
    return EcUnsupportedPCMType;
  // Every bank gets a null pointer and 32-byte alignment before the tail is checked, so a rejected
  // tail still leaves the records cleared, though without sizes.
  for (int32_t i = 0; i < bankCount; ++i) {
    banks[i].pointer = nullptr;
    banks[i].alignment = bankAlignment;
    banks[i].reserved[0] = banks[i].reserved[1] = 0;
  }
  if (TailOutOfRange(config->tail))
    return EcUnsupportedEchoTail;
  int32_t state = 0, shared = 0, scratch = 0;
  // Only mode 0 passes modeArgument to the size query; the other modes get 0.
  const int32_t extra = ModeIndex(config->mode) == 0 ? config->modeArgument : 0;
  RoutinesOf(config->mode).getSize(config->rate, config->tail, &state, &shared, &scratch, extra);
  // Bank 0 holds the handle record plus the mode state, so its size is their sum; the core sizes
  // bank 3 for the rate.
  banks[0].size = state + EcHandleSize();
  banks[1].size = shared;
  banks[2].size = scratch;
  EcCoreGetSize(config->rate, &banks[3].size);
  return EcNoError;
}

int32_t EcInit(const EcConfig * config, EcMemoryBank * banks, EcHandle * out)
{
  if (!config || !banks)
    return EcBadDataPointer;
  // All four banks need a pointer and a positive size before the handle pointer and format are
  // checked.
  for (int32_t i = 0; i < bankCount; ++i)
    if (!banks[i].pointer || banks[i].size <= 0)
      return EcNotInitialized;
  if (!out)
    return EcInvalidHandler;
  if (UnsupportedFormat(*config) || config->channels <= 0)
    return EcUnsupportedPCMType;
  // Only a negative tail is refused here; zero and values above 200 are caught after the core
  // setup below.
  if (config->tail < 0)
    return EcUnsupportedEchoTail;
  // Negative settings and a negative mode argument give the bare code -10.
  if (NegativeSetting(config->clearFilters, config->subMode, config->residualLevel,
                      config->residualEnable, config->toneCheck, config->preset) ||
      config->modeArgument < 0)
    return -10;

  // The handle is handed out before the remaining checks, so *out is set even when a later step
  // fails.
  EcHandleRecord * h = static_cast<EcHandleRecord *>(banks[0].pointer);
  *out = h;
  h->reservedFloat = 0.0f;
  h->coreState = banks[3].pointer;
  h->coreRate = config->rate;
  InitCoreState(h);
  h->mode = config->mode;
  h->sampleRate = config->rate;
  h->bitsPerSample = config->bits;
  h->channels = config->channels;
  if (TailOutOfRange(config->tail))
    return EcUnsupportedEchoTail;

  h->routines = RoutinesOf(config->mode);
  h->tailMs = config->tail;
  h->adaptMode = config->adaptation;
  h->resetFilters = config->clearFilters;
  h->comfortNoise = config->residualLevel;
  h->extraBlocks = config->modeArgument;
  h->residualEnable = config->residualEnable;
  h->preset = config->preset;
  h->toneCheck = config->toneCheck;
  h->subMode = config->subMode;
  h->presetKind = config->presetKind;
  h->reserved = config->spare;

  void * state = EcModeState(h);
  // A failing mode init or scratch attach reports EcNoOperation, with the handle already written.
  if (h->routines.init(state, banks[1].pointer, h->sampleRate, h->tailMs, h->extraBlocks) != 0)
    return EcNoOperation;
  if (AttachScratch(h->mode, state, banks[2].pointer) != 0)
    return EcNoOperation;
  SendControlSequence(h);
  // The frame length is always requested at 8000 Hz, whatever the configured rate.
  h->routines.getFrameLength(8000, 0, &h->frameLength);
  ApplySetters(h);
  return EcNoError;
}

int32_t EcReinit(const EcConfig * settingsRecord, EcHandle handle)
{
  if (!settingsRecord)
    return EcBadDataPointer;
  if (!handle)
    return EcInvalidHandler;
  // Unlike EcInit, this does not check the mode argument, and mode, rate and tail keep the values
  // from initialisation.
  const EcSettings s = SettingsOf(settingsRecord);
  if (NegativeSetting(s.resetFilters, s.subMode, s.comfortNoise, s.residualEnable, s.toneCheck,
                      s.preset))
    return -10;
  EcHandleRecord * h = HandleOf(handle);
  // Resets the core state, stores the new settings, then resends the whole control sequence and
  // setters, in the same order as EcInit.
  InitCoreState(h);
  h->adaptMode = s.adaptMode;
  h->resetFilters = s.resetFilters;
  h->residualEnable = s.residualEnable;
  h->comfortNoise = s.comfortNoise;
  h->toneCheck = s.toneCheck;
  h->subMode = s.subMode;
  h->preset = s.preset;
  h->presetKind = s.presetKind;
  h->reservedFloat = 0.0f;
  SendControlSequence(h);
  ApplySetters(h);
  return EcNoError;
}

int32_t EcControl(const EcConfig * settingsRecord, EcHandle handle)
{
  if (!settingsRecord)
    return EcBadDataPointer;
  if (!handle)
    return EcInvalidHandler;
  EcHandleRecord * h = HandleOf(handle);
  // The core state is reset before the record is validated, so a rejected record still leaves it
  // re-initialised.
  InitCoreState(h);
  const EcSettings s = SettingsOf(settingsRecord);
  if (NegativeSetting(s.resetFilters, s.subMode, s.comfortNoise, s.residualEnable, s.toneCheck,
                      s.preset))
    return -10;
  void * state = EcModeState(h);
  h->resetFilters = s.resetFilters;
  // A nonzero reset request sends code 0 on every call; the other codes go out only for settings
  // that changed.
  if (s.resetFilters != 0)
    h->routines.control(state, 0);
  if (s.adaptMode != h->adaptMode) {
    h->adaptMode = s.adaptMode;
    SendAdaptation(h, state, s.adaptMode);
  }
  if (s.residualEnable != h->residualEnable) {
    h->residualEnable = s.residualEnable;
    h->routines.control(state, s.residualEnable != 0 ? 5 : 6);
  }
  if (s.toneCheck != h->toneCheck) {
    h->toneCheck = s.toneCheck;
    h->routines.control(state, s.toneCheck != 0 ? 7 : 8);
  }
  if (s.subMode != h->subMode) {
    h->subMode = s.subMode;
    h->routines.control(state, s.subMode == 1 ? 9 : 11);
  }
  // The residual-enable and comfort-noise setters run on every call, changed or not. The preset is
  // resent from the handle's stored values, which this call doesn't change.
  h->routines.setResidualEnable(state, s.residualEnable);
  h->comfortNoise = s.comfortNoise;
  h->routines.setComfortNoise(state, s.comfortNoise);
  h->routines.selectPreset(state, h->preset, h->presetKind);
  return EcNoError;
}

int32_t EcProcessFrame(EcHandle handle, const int16_t * near, const int16_t * far, int16_t * out)
{
  if (!handle)
    return EcInvalidHandler;
  if (!near || !far || !out)
    return EcBadDataPointer;
  EcHandleRecord * h = HandleOf(handle);
  float farFloats[EcFrameSamples], nearFloats[EcFrameSamples], outFloats[EcFrameSamples];
  // Both conversions use scale argument 0, and the mode routine takes far before near, the reverse
  // of this function's parameter order.
  ConvertI16ToF32Scale(far, farFloats, EcFrameSamples, 0);
  ConvertI16ToF32Scale(near, nearFloats, EcFrameSamples, 0);
  h->routines.processFrame(EcModeState(h), farFloats, nearFloats, outFloats);
  ConvertF32ToI16Scale(outFloats, out, EcFrameSamples, 0, 0);
  return EcNoError;
}

namespace {

const EcFunctionTable table = { 1, EcGetInfoSize, EcGetInfo, EcGetBankCount, EcGetBankSizes, EcInit, EcReinit,
                                EcControl, EcProcessFrame };

int32_t SelectCpuSlotForFrontEnd()
{
  return SelectCpuSlot();
}

const PAecEngine binding = { SelectCpuSlotForFrontEnd, SignalMalloc, SignalFree, &table };

} // namespace

// Both accessors return pointers to this file's static objects, which live for the whole program.
const EcFunctionTable * EcCancellerTable()
{
  return &table;
}

const PAecEngine * EcEngineBinding()
{
  return &binding;
}
